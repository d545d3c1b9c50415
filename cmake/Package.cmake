# What `cmake --install` gives: the two libraries, their headers and a CMake package.
include(CMakePackageConfigHelpers)

set(header_folder ${CMAKE_INSTALL_INCLUDEDIR}/bvg_dispatcher)
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/bvg_dispatcher)

add_library(bvg::dispatcher ALIAS bvg_dispatcher)
set_target_properties(bvg_dispatcher PROPERTIES EXPORT_NAME dispatcher)
set_target_properties(bvg_platform PROPERTIES EXPORT_NAME platform)

install(TARGETS bvg_dispatcher bvg_platform EXPORT bvg_dispatcher_targets)
install(DIRECTORY export/include/g_dispatcher2 platform DESTINATION ${header_folder}
        FILES_MATCHING PATTERN *.hpp PATTERN *_internal.hpp EXCLUDE)
install(EXPORT bvg_dispatcher_targets NAMESPACE bvg:: DESTINATION ${package_folder}
        FILE bvg_dispatcher-targets.cmake)

write_basic_package_version_file(bvg_dispatcher-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES cmake/bvg_dispatcher-config.cmake
              ${PROJECT_BINARY_DIR}/bvg_dispatcher-config-version.cmake
        DESTINATION ${package_folder})
