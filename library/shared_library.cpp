// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared library links the whole ostra_impl archive; this file only gives the target a source.
