# Sources that compile on their own, outside their target's unity batches: each defines a
# name that another source of its target defines too (in an anonymous namespace or with
# internal linkage), or pulls in Xlib, whose macros (None, KeyPress, Status …) would break
# the sources after it in a batch. A new source that fails to compile only in a batch
# joins this list (its target joins the list of targets).
set(velto_unity_alone
  src/actions/input/mouse_arm.cpp
  src/actions/input/text_arm.cpp
  src/actions/system/tests/notification_params_test.cpp
  src/actions/system/tests/settings_arm_test.cpp
  src/actions/vision/text_click.cpp
  src/app/windows/tests/recording_geometry_test.cpp
  src/app/windows/window_commands.cpp
  src/app/services/kv_store.cpp
  src/app/shell/event_plugin.cpp
  src/app/shell/shell.cpp
  src/app/shell/window_plugin.cpp
  src/core/error.cpp
  src/core/logging.cpp
  src/core/thread.cpp
  src/graph/tests/checks_system_test.cpp
  src/graph/tests/checks_test.cpp
  src/history/task_repository.cpp
  src/input/mouse/movement.cpp
  src/macros/tests/repository_test.cpp
  src/platform/hotkeys.cpp
  src/platform/linux/logind_power.cpp
  src/platform/linux/power_supply.cpp
  src/platform/linux/sound_canberra.cpp
  src/platform/linux/x11/display.cpp
  src/platform/linux/x11/x11_clipboard.cpp
  src/platform/linux/x11/x11_hotkeys.cpp
  src/platform/linux/x11/x11_screen_capture.cpp
  src/platform/linux/x11/x11_screens.cpp
  src/platform/linux/x11/x11_selection.cpp
  src/platform/linux/x11/x11_windows.cpp
  src/platform/linux/x11/xi2_capture.cpp
  src/platform/linux/x11/xtest_keyboard.cpp
  src/platform/linux/x11/xtest_pointer.cpp
  src/platform/platform.cpp
  src/storage/tests/connection_test.cpp
  src/system/navigation/navigation.cpp
  src/vision/matching/tests/method_corpus_test.cpp
)
set(velto_unity_alone_targets
  velto_actions_input
  velto_actions_system_settings_tests
  velto_actions_vision
  velto_core
  velto_graph_tests
  velto_history
  velto_input_mouse
  velto_macros_tests
  velto_platform
  velto_shell
  velto_shell_services
  velto_storage_tests
  velto_system_navigation
  velto_vision_matching_corpus_tests
  velto_windows_test
)
set(velto_present)
foreach(t IN LISTS velto_unity_alone_targets)
  if(TARGET ${t})
    list(APPEND velto_present ${t})
  endif()
endforeach()
list(TRANSFORM velto_unity_alone PREPEND ${CMAKE_SOURCE_DIR}/)
if(velto_present)
  set_source_files_properties(${velto_unity_alone} TARGET_DIRECTORY ${velto_present}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
