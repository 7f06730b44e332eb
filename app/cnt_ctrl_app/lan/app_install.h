// Installing a verified application package or kernel image.
#pragma once

#include <string>
#include <vector>

// One member of an archive listing.
struct TarMember {
    char type;  // '-' file, 'd' folder, 'l' symbolic link, 'h' hard link, others
    std::string name;
    std::string target;  // of a link
};

// Parses GNU tar's verbose listing with C-quoted names; false on a line it
// cannot read.
bool ParseTarListing(const std::string& text, std::vector<TarMember>* members);
// Members under "smp86xx/" only: no absolute name, no "..", only files,
// folders and links, none replacing an earlier member nor placed through a
// link; a hard link names a file already in the archive; a symbolic link,
// followed through the archive's other links once everything is unpacked,
// stays inside "smp86xx" at every step. Prints the refused member.
bool TarMembersAcceptable(const std::vector<TarMember>& members);

// Installs the package at the host path pkg (a verified file of the caller's
// own) over /opt/smp86xx: listed and checked, unpacked into a staging folder,
// the settings copied in, swapped in by rename. On any failure /opt/smp86xx
// stays as it was. 0, or -1. The caller holds the install lock.
int update_sigma_app_image(const std::string& pkg);
// Copies the kernel image at the host path image to the kernel partition as
// vmlinux.gz (system actions). 0, or -1.
int update_sigma_kernel_image(const std::string& image);
