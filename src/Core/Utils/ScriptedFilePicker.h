#pragma once

#include "Core/Utils/FilePickerNative.h"
#include "Core/Utils/FilePickerWorker.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zove::Core {

// The stand-in native picker of tests: each pick takes the next scripted answer and gives it on
// the picker's own thread (a file is read from disk there, as a real picker would).
class ScriptedFilePicker : public FilePickerNative {
public:
    struct Answer {
        enum class Kind { File, Selected, Cancel, Error, Throw };
        Kind kind = Kind::Cancel;
        std::string path; // File: read from here; Selected: reported as is
        std::string name;
        std::vector<uint8_t> bytes;
        std::string text; // Error, Throw
    };
    static Answer File(std::string path) { return {Answer::Kind::File, std::move(path), {}, {}, {}}; }
    static Answer Cancel() { return {}; }
    static Answer Error(std::string text) { return {Answer::Kind::Error, {}, {}, {}, std::move(text)}; }
    static Answer Throw(std::string text) { return {Answer::Kind::Throw, {}, {}, {}, std::move(text)}; }
    static Answer Selected(std::string path, std::string name, std::vector<uint8_t> bytes) {
        return {Answer::Kind::Selected, std::move(path), std::move(name), std::move(bytes), {}};
    }

    void Script(Answer answer);
    // Picks asked for, and answers given (after the callback returned).
    int Picks() const { return _picks.load(); }
    int Answered() const { return _answered.load(); }
    std::vector<std::string> LastMimeTypes() const;

    void pickFile(std::vector<std::string> mimeTypes, std::shared_ptr<FilePickerCallback> callback) override;

private:
    mutable std::mutex _mutex;
    std::deque<Answer> _script;
    std::vector<std::string> _lastMimeTypes;
    std::atomic<int> _picks{0};
    std::atomic<int> _answered{0};
    FilePickerWorker _worker; // last: joined before the rest goes
};

} // namespace Zove::Core
