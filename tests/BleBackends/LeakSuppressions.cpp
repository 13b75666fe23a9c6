// sdbus-c++ 1.2 does not free the sd-bus handle of a connection that fails to start (the "no bus
// at all" case); that one library leak is not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:sd_bus_new\n";
}
