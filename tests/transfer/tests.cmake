# The transfer tests play the unit with the simulator's library, over UDP
# loopback and pseudo-terminals, on a virtual clock.
if(TARGET test_transfer)
  target_link_libraries(test_transfer PRIVATE vorn_sim)
endif()
if(TARGET test_transfer)
  add_dependencies(test_transfer vorn vorn-sim)
endif()
add_test(NAME vorn_transfer_end_to_end
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/e2e_transfer.sh ${CMAKE_BINARY_DIR}/bin
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(vorn_transfer_end_to_end PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1;SDL_VIDEODRIVER=dummy" TIMEOUT 120)
