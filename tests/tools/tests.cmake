# The project's own tools: the layer check on scratch copies of the tree.
vorn_script_test(vorn_check_layers ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.sh ${PROJECT_SOURCE_DIR})
