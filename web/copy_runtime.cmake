# Copies the parts of the X3D runtime that a page may load from the npm package (FROM, its
# folder in node_modules) into TO: the minified core and components, the style sheet, the
# assets, and the licences. cmake -DFROM=... -DTO=... -P copy_runtime.cmake
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
foreach(name x_ite.min.js x_ite.css LICENSE.md)
  file(COPY "${FROM}/dist/${name}" DESTINATION "${TO}")
endforeach()
file(COPY "${FROM}/LICENSES" DESTINATION "${TO}")
file(COPY "${FROM}/dist/assets" DESTINATION "${TO}"
     PATTERN "*.js" EXCLUDE)
file(GLOB scripts RELATIVE "${FROM}/dist/assets" "${FROM}/dist/assets/*/*.min.js" "${FROM}/dist/assets/lib/*.js")
foreach(script ${scripts})
  get_filename_component(folder "${script}" DIRECTORY)
  file(COPY "${FROM}/dist/assets/${script}" DESTINATION "${TO}/assets/${folder}")
endforeach()
