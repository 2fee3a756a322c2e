# The transfer tests play the unit with the simulator's library, over UDP
# loopback and pseudo-terminals, on a virtual clock; the end-to-end test runs
# the real vorn against the vorn-sim program.
if(TARGET test_transfer)
  target_link_libraries(test_transfer PRIVATE vorn_sim)
  add_dependencies(test_transfer vorn vorn-sim)
endif()
vorn_script_test(vorn_transfer_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_transfer.sh
                 ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR})
