# The directory tests make backups of a simulated unit in process, so they
# link the simulator's library.
if(TARGET test_dirs)
  target_link_libraries(test_dirs PRIVATE vorn_sim)
endif()
