#pragma once

/*  Asset ids of the process.

    Every live asset holds one reservation of its id; nextAssetId never hands
    out an id that is reserved, so a new asset cannot take the id of an item
    read from the library file. Any thread.
*/

/** A new id, never 0 (0 stands for "none" in the views), not held by any live
    asset, and already reserved for the caller, who gives it back with
    releaseAssetId. */
int nextAssetId();

/** Adds a reservation of an id that came from elsewhere (a library file). An
    id may be reserved more than once; each reservation is released once. */
void retainAssetId (int id);

/** Gives back one reservation of the id. */
void releaseAssetId (int id);

/** True while at least one reservation of the id is held. */
bool isAssetIdInUse (int id);
