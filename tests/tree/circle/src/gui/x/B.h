/*
 * Declares the empty class B; A.h and B.cpp both include it.
 */
#pragma once
class B {};
