# Compiles a library's .cpp files in batches (a unity build): alone, each file pays again for the standard library,
# GLib, gtkmm and our own shared headers, which is most of its compile time. A batch holds up to `size` files of one
# folder, in name order, so a new file only reshuffles the batches of its own folder. The batch files include the
# sources by their path under the include root, never an absolute one, so a clone in another folder gets the same
# batches and ccache serves them. Files with compile definitions of their own, or marked SKIP_UNITY_BUILD_INCLUSION,
# stay alone.
#
# Names at file scope (an anonymous namespace's too) must then differ between the files of a folder: on a clash,
# rename. With -DZELVO_UNITY=OFF each file is its own unit again (quicker to rebuild one edited file).
function(zelvo_compile_in_batches target root size)
  get_target_property(sources ${target} SOURCES)
  set(folders)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(own_definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(own_definitions OR alone)
      continue()
    endif()
    file(RELATIVE_PATH relative ${root} ${source})
    get_filename_component(folder ${relative} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    list(APPEND folders ${key})
    list(APPEND files_${key} ${relative})
  endforeach()
  list(REMOVE_DUPLICATES folders)

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
  set(batches)
  foreach(key IN LISTS folders)
    list(SORT files_${key})
    list(LENGTH files_${key} count)
    if(count LESS 2)
      continue()
    endif()
    set(index 0)
    set(number 0)
    set(content "")
    foreach(relative IN LISTS files_${key})
      string(APPEND content "#include \"${relative}\"\n")
      set_source_files_properties(${root}/${relative} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR index "${index} + 1")
      math(EXPR left "${index} % ${size}")
      if(left EQUAL 0 OR index EQUAL count)
        set(batch ${out_dir}/${key}_${number}.cpp)
        # Written only when the text changes, so a new configure does not rebuild every batch.
        file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
        list(APPEND batches ${batch})
        math(EXPR number "${number} + 1")
        set(content "")
      endif()
    endforeach()
  endforeach()
  target_sources(${target} PRIVATE ${batches})
  # In a batch the other files count as headers, so a coroutine frame or a lambda type from a file's anonymous
  # namespace reads as a type shared with another unit.
  target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endfunction()
