// The shared library links the whole ostra_impl archive; this file only gives the target a source.
