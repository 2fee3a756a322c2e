# The terminal front end's tests run the real programs in a pseudo-terminal
# and read it back with libvterm.
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
if(TARGET test_terminal)
  target_link_libraries(test_terminal PRIVATE vorn_platform_term PkgConfig::VTERM util)
  add_dependencies(test_terminal vorn vorn-sim)
endif()
