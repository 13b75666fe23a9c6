# At build time: packs every bundles/<name>/ folder into shipped/<name>.ab, writes shipped/list.json
# (the bundles a download may replace: all but those named in bundles/SHIPPED_ONLY), and copies the
# installation settings next to them. Test fixture bundles are packed into fixtures/bundles/.
set(ZOVE_SHIPPED_DIR "${PROJECT_BINARY_DIR}/shipped")
set(ZOVE_FIXTURE_BUNDLE_DIR "${PROJECT_BINARY_DIR}/fixtures/bundles")

# Appends the packed file of every sub-folder of source_root to the list named by out_var.
function(zove_pack_bundles source_root output_dir out_var)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${source_root}/*")
    set(outputs "")
    foreach(child IN LISTS children)
        if(NOT IS_DIRECTORY "${child}")
            continue()
        endif()
        get_filename_component(name "${child}" NAME)
        file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${child}/*")
        set(output "${output_dir}/${name}.ab")
        add_custom_command(OUTPUT "${output}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
            COMMAND abpack pack "${child}" "${output}"
            DEPENDS abpack ${inputs}
            COMMENT "Packing bundle ${name}"
            VERBATIM)
        list(APPEND outputs "${output}")
    endforeach()
    set(${out_var} "${outputs}" PARENT_SCOPE)
endfunction()

set(bundle_root "${PROJECT_SOURCE_DIR}/bundles")
zove_pack_bundles("${bundle_root}" "${ZOVE_SHIPPED_DIR}" shipped_bundles)

set(shipped_only "")
if(EXISTS "${bundle_root}/SHIPPED_ONLY")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${bundle_root}/SHIPPED_ONLY")
    file(STRINGS "${bundle_root}/SHIPPED_ONLY" shipped_only REGEX "^[^#]")
    list(TRANSFORM shipped_only STRIP)
endif()
set(listed_bundles "")
foreach(bundle IN LISTS shipped_bundles)
    get_filename_component(name "${bundle}" NAME_WE)
    if(NOT name IN_LIST shipped_only)
        list(APPEND listed_bundles "${bundle}")
    endif()
endforeach()

set(manifest "${ZOVE_SHIPPED_DIR}/list.json")
add_custom_command(OUTPUT "${manifest}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${ZOVE_SHIPPED_DIR}"
    COMMAND abpack list "${manifest}" --version-file "${bundle_root}/VERSION" ${listed_bundles}
    DEPENDS abpack "${bundle_root}/VERSION" ${listed_bundles}
    COMMENT "Writing the bundle manifest"
    VERBATIM)

set(installation_files "")
if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/installation")
    file(GLOB settings CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/installation/*.json")
    foreach(setting IN LISTS settings)
        get_filename_component(file_name "${setting}" NAME)
        set(copy "${ZOVE_SHIPPED_DIR}/${file_name}")
        add_custom_command(OUTPUT "${copy}"
            COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${setting}" "${copy}"
            DEPENDS "${setting}"
            VERBATIM)
        list(APPEND installation_files "${copy}")
    endforeach()
endif()

# The app refuses a cloud manifest that names one of these.
set(shipped_only_copy "")
if(EXISTS "${bundle_root}/SHIPPED_ONLY")
    set(shipped_only_copy "${ZOVE_SHIPPED_DIR}/SHIPPED_ONLY")
    add_custom_command(OUTPUT "${shipped_only_copy}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${bundle_root}/SHIPPED_ONLY" "${shipped_only_copy}"
        DEPENDS "${bundle_root}/SHIPPED_ONLY"
        VERBATIM)
endif()

add_custom_target(zove_bundles ALL DEPENDS ${shipped_bundles} "${manifest}" ${installation_files} ${shipped_only_copy})
if(TARGET zove)
    add_dependencies(zove zove_bundles)
endif()

if(TARGET test_runtime)
    zove_pack_bundles("${PROJECT_SOURCE_DIR}/tests/fixtures/bundles" "${ZOVE_FIXTURE_BUNDLE_DIR}" fixture_bundles)
    add_custom_target(zove_fixture_bundles DEPENDS ${fixture_bundles})
    add_dependencies(test_runtime zove_fixture_bundles)
    target_compile_definitions(test_runtime PRIVATE ZOVE_FIXTURE_BUNDLE_DIR="${ZOVE_FIXTURE_BUNDLE_DIR}")
endif()
if(TARGET test_tools)
    target_link_libraries(test_tools PRIVATE zove_abpack)
endif()
if(TARGET zove_testsupport)
    # The page-test driver starts the app's screen from the packed bundles.
    get_target_property(support_type zove_testsupport TYPE)
    if(NOT support_type STREQUAL "INTERFACE_LIBRARY")
        add_dependencies(zove_testsupport zove_bundles)
    endif()
endif()
if(TARGET test_appcore)
    # The app's own screen and its common bundle, as packed for shipping.
    add_dependencies(test_appcore zove_bundles)
    target_compile_definitions(test_appcore PRIVATE ZOVE_SHIPPED_BUNDLE_DIR="${ZOVE_SHIPPED_DIR}")
endif()
if(TARGET test_app)
    # The app tests start the app on the built shipped folder, with stand-in pages from the fixtures.
    add_dependencies(test_app zove_bundles)
    if(NOT TARGET zove_fixture_bundles)
        zove_pack_bundles("${PROJECT_SOURCE_DIR}/tests/fixtures/bundles" "${ZOVE_FIXTURE_BUNDLE_DIR}" fixture_bundles)
        add_custom_target(zove_fixture_bundles DEPENDS ${fixture_bundles})
    endif()
    add_dependencies(test_app zove_fixture_bundles)
    target_compile_definitions(test_app PRIVATE ZOVE_FIXTURE_BUNDLE_DIR="${ZOVE_FIXTURE_BUNDLE_DIR}"
                                                ZOVE_BUILT_SHIPPED_DIR="${ZOVE_SHIPPED_DIR}")
endif()
if(TARGET test_login)
    # The sign-in tests start the app on the built shipped folder with its own sign-in page.
    add_dependencies(test_login zove_bundles)
    if(NOT TARGET zove_fixture_bundles)
        zove_pack_bundles("${PROJECT_SOURCE_DIR}/tests/fixtures/bundles" "${ZOVE_FIXTURE_BUNDLE_DIR}" fixture_bundles)
        add_custom_target(zove_fixture_bundles DEPENDS ${fixture_bundles})
    endif()
    add_dependencies(test_login zove_fixture_bundles)
    target_compile_definitions(test_login PRIVATE ZOVE_FIXTURE_BUNDLE_DIR="${ZOVE_FIXTURE_BUNDLE_DIR}"
                                                 ZOVE_BUILT_SHIPPED_DIR="${ZOVE_SHIPPED_DIR}")
endif()
