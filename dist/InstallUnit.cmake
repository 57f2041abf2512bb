# Run by "cmake --install" and cpack (dist/CMakeLists.txt sets the VANTUO_
# variables first): the packaged user unit, naming the vantuo-cli installed
# under the prefix installed to.
set(ORIGIN "Installed with vantuo; \"vantuo-cli service install\" writes one for another program or data folder.")
set(EXEC_START "${CMAKE_INSTALL_PREFIX}/${VANTUO_BINDIR}/vantuo-cli --data-dir %h/.local/share/vantuo run")
set(DATA_DIR "-%h/.local/share/vantuo")
configure_file(${VANTUO_UNIT_TEMPLATE} ${VANTUO_UNIT_OUT} @ONLY)
file(INSTALL ${VANTUO_UNIT_OUT} DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
