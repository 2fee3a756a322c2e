# The simulator's tests link its library, and one of them runs the vorn-sim
# program itself, so it is built first.
if(TARGET test_sim)
  target_link_libraries(test_sim PRIVATE vorn_sim)
  add_dependencies(test_sim vorn-sim)
endif()
