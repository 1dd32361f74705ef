# The Windows build, cross-built here with mingw-w64 (make windows): ovix.exe, the calculator
# window on the Win32 backend of the platform layer, and ovix-cli.exe, which computes cameras,
# one from its arguments or many with --batch. Both static, so that each is a single file.
# Scene files, tours, pictures and the Preview are the Linux build's (cli/windows/left_out.cpp,
# preview/preview_unavailable.cpp).
enable_language(RC)

# The system's headers without the min and max macros; the 8-bit calls are the default names, as
# the layer's TOOLTIPTEXT is the 8-bit record; Windows 7 and later. The C runtime's printf
# family is mingw's own, which follows C99 (Microsoft's older one lacks %zu and rounds its own way).
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 __USE_MINGW_ANSI_STDIO=1)
add_link_options(-static -static-libgcc -static-libstdc++)

add_library(ovix_cli_lib STATIC
  cli/options.cpp
  cli/answer_writer.cpp
  cli/batch_answers.cpp
  cli/camera_check.cpp
  cli/windows/output.cpp
  render/picture_size.cpp)
target_link_libraries(ovix_cli_lib PUBLIC ovix_core ovix_tour ovix_text ovix_args ovix_camera_lines)

add_executable(ovix-cli cli/main.cpp cli/render_request.cpp cli/windows/left_out.cpp)
target_link_libraries(ovix-cli PRIVATE ovix_cli_lib)

# The resource script: written from the templates, strings and images of res/ by a small program
# built for this machine, so that both builds show the same dialogs.
find_program(OVIX_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(rc_writer_sources
  ${PROJECT_SOURCE_DIR}/res/write_rc.cpp
  ${PROJECT_SOURCE_DIR}/res/main_dialog.cpp
  ${PROJECT_SOURCE_DIR}/res/about_dialog.cpp
  ${PROJECT_SOURCE_DIR}/res/credits_dialog.cpp
  ${PROJECT_SOURCE_DIR}/res/help_dialog.cpp
  ${PROJECT_SOURCE_DIR}/res/resource_table.cpp)
set(rc_writer ${CMAKE_BINARY_DIR}/write_rc)
add_custom_command(OUTPUT ${rc_writer}
  COMMAND ${OVIX_HOST_CXX} -std=c++20 -Wall -Wextra -I${PROJECT_SOURCE_DIR} ${rc_writer_sources} -o ${rc_writer}
  DEPENDS ${rc_writer_sources} ${PROJECT_SOURCE_DIR}/platform/dialog_template.h
          ${PROJECT_SOURCE_DIR}/platform/resource_module.h ${PROJECT_SOURCE_DIR}/platform/win_styles.h
          ${PROJECT_SOURCE_DIR}/platform/win_types.h ${PROJECT_SOURCE_DIR}/res/resource.h
  COMMENT "Building write_rc for this machine"
  VERBATIM)
set(ovix_rc ${CMAKE_BINARY_DIR}/ovix.rc)
file(GLOB res_images ${PROJECT_SOURCE_DIR}/res/*.bmp ${PROJECT_SOURCE_DIR}/res/*.ico)
add_custom_command(OUTPUT ${ovix_rc}
  COMMAND ${rc_writer} ${PROJECT_SOURCE_DIR}/res ${PROJECT_SOURCE_DIR}/res/ovix.manifest ${ovix_rc}
  DEPENDS ${rc_writer} ${PROJECT_SOURCE_DIR}/res/ovix.manifest ${res_images}
  COMMENT "Writing the resource script"
  VERBATIM)

# The Win32 backend of the platform layer: the same calls as the Qt one, on the system's own.
add_library(ovix_platform STATIC
  platform/message_map.cpp
  platform/win32/bitmap_button.cpp
  platform/win32/command_line.cpp
  platform/win32/dialog.cpp
  platform/win32/font.cpp
  platform/win32/key_shortcut.cpp
  platform/win32/menu.cpp
  platform/win32/message_box.cpp
  platform/win32/resources.cpp
  platform/win32/utf16.cpp
  platform/win32/win_app.cpp
  platform/win32/wnd.cpp)
target_include_directories(ovix_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ovix_platform PUBLIC comctl32 gdi32 user32)
# The entry point, an object of its own: the C runtime asks for WinMain only after every
# library has been searched.
add_library(ovix_platform_main OBJECT platform/win32/app_main.cpp)
target_link_libraries(ovix_platform_main PRIVATE ovix_platform)

add_executable(ovix WIN32
  ui/calc_app.cpp ui/calc_dlg.cpp ui/about_dlg.cpp ui/credits_dlg.cpp ui/help_dlg.cpp
  preview/preview_unavailable.cpp
  ${ovix_rc})
target_link_libraries(ovix PRIVATE ovix_core ovix_platform ovix_platform_main)

# For the tests under wine: what a window of ovix.exe shows, read in the same wine session.
add_executable(window_texts tests/windows/window_texts.cpp)
