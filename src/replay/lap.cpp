/*
 * Sets the slot on the slices' own events, not on copies.
 */
#include "replay/lap.h"

#include "replay/event.h"

void cLap::SetParticipantSlot(uint8_t slot) {
    for (cEvent* e : events) e->SetSlot(slot);
}
