# kob3_add_test(<name> SOURCES <files> LIBRARIES <libs> [GUI])
#
# One GoogleTest executable per library. Every test program starts in the support
# library's main, which points the per-user and machine-wide settings at a fresh
# temporary folder; GUI tests also get a QApplication on the offscreen platform.
function(kob3_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        set(main kob3_test_main_gui)
    else()
        set(main kob3_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ${main} kob3_test_support
        GTest::gmock GTest::gtest)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
