/*
 * Declares the empty class C, which B.cpp and C.cpp include.
 */
#pragma once
class C {};
