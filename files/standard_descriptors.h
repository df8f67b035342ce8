// The three standard descriptors, held open before a program opens any
// file. A run started with one of them closed (`quorin prog 2000 2>&-`)
// would be given it for the first file it opens, and its messages or its
// report would be written into that file. Each closed one is taken by the
// null device opened the wrong way round (standard input for writing, the
// others for reading), so that using it fails as using a closed one does,
// and nothing reaches a file by it.
#pragma once

// False when a closed one could not be taken (no null device): the program
// then stops before it opens anything. Always true on Windows, which gives
// a program started without a stream a handle that writes nowhere.
bool hold_standard_descriptors();
