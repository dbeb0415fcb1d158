/*
 * Declares the empty class W, included by the core header Y.h.
 */
#pragma once
class W {};
