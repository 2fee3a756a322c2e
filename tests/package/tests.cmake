# The installation into a scratch DESTDIR (the package itself is made and
# checked by deb_test.sh, which the test command runs after the first build).
add_test(NAME vorn_install
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(vorn_install PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1;SDL_VIDEODRIVER=dummy" TIMEOUT 120)
