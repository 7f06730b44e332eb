// The PN532 card reader behind the panel.
#pragma once

#include <cstdint>

// Sets up the PN532 transport. Not built yet: does nothing.
void init_pn532_drv();
// Asks the reader for a card; the card number length, or 0 when none. Not
// built yet: 0.
int getPanelIcId(uint8_t* buf, int size);
// PN532 reply bytes from the panel for the reader driver. Not built yet:
// does nothing.
void SendPn532RetDataToNfcLib(const uint8_t* data, uint32_t len);
