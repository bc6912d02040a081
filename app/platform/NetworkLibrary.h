#pragma once

/** Sets up the download library that web streams use, once per process.

    Call on the main thread before any other thread opens a web stream. Left
    to itself the library sets up on the first thread that needs one, and the
    libraries beneath it then keep state for that thread which its exit frees
    while the process's own exit is freeing it too: a double free or a hang
    as the program ends.
*/
void prepareNetworkLibrary();
