# The transfer tests play the unit with the simulator's library, over UDP
# loopback and pseudo-terminals, on a virtual clock.
if(TARGET test_transfer)
  target_link_libraries(test_transfer PRIVATE vorn_sim)
endif()
