# Copies the web program's files (NAME.js, NAME.wasm, NAME.data when there is one) from FROM to
# TO, each only when it changed, so the service's cached forms stay valid.
foreach(ext js wasm data)
  if(EXISTS "${FROM}/${NAME}.${ext}")
    file(COPY_FILE "${FROM}/${NAME}.${ext}" "${TO}/${NAME}.${ext}" ONLY_IF_DIFFERENT)
  elseif(EXISTS "${TO}/${NAME}.${ext}")
    file(REMOVE "${TO}/${NAME}.${ext}")
  endif()
endforeach()
