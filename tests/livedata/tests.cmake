# The live-data tests read the simulator's telegrams too, so they link its
# library.
if(TARGET test_livedata)
  target_link_libraries(test_livedata PRIVATE vorn_sim)
endif()
