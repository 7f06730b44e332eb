// Form fields as the settings programs read them: integers, selects of the
// index texts "0".."N-1", two-way radios, checkboxes, hexadecimal command
// texts packed into slots, and dotted IPv4 addresses.
#pragma once

#include <cstddef>
#include <cstdint>

// The field as a decimal integer; 0 when missing or not a number.
int form_int(const char* name);
// A select of n choices "0".."n-1" (n at most 12); 0 for anything else.
int form_select(const char* name, int n);
// A two-way radio: "disable" 0, "enable" 1; 0 for anything else.
int form_radio(const char* name);
// A checkbox: present with any value.
bool form_checked(const char* name);
// A text of at most textSize - 1 characters packed into a slot of slotSize
// bytes from its first digitLimit characters.
void form_cmd(const char* name, uint8_t* slot, size_t slotSize, size_t textSize, size_t digitLimit);

// A command of the recorder and external-audio pages: at most 63
// characters, the first 62 digits packed into a 32-byte slot.
void form_cmd32(const char* name, uint8_t* slot);

// A dotted IPv4 address read strictly: four decimal numbers 0..255 of one to
// three digits ("010" is 10), nothing else. The value in host byte order (the
// first number most significant); false when the text is not one.
bool ip_text_to_host(const char* text, uint32_t* host);
// A text field of at most 15 characters holding a dotted address; false when
// it is missing, empty, longer or not an address.
bool form_ip(const char* name, uint32_t* host);
