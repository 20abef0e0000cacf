# kob3_add_test(<name> SOURCES <files> LIBRARIES <libs> [GUI] [LOCKS <resources>])
#
# One GoogleTest executable per library. Every test program starts in the support
# library's main, which points the per-user and machine-wide settings at a fresh
# temporary folder and keeps it off the user's session bus; GUI tests also get a QApplication
# on the offscreen platform. Tests that name the same resource in LOCKS never run at the same
# time.
function(kob3_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES;LOCKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        set(main kob3_test_main_gui)
    else()
        set(main kob3_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ${main} kob3_test_support
        GTest::gmock GTest::gtest)
    set(properties TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_LOCKS)
        list(APPEND properties RESOURCE_LOCK "${ARG_LOCKS}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()
