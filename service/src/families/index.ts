import type { Family } from "../context.js";
import { voiceFamily } from "../voice/socket.js";
import { aiFamily } from "./ai.js";
import { authFamily } from "./auth.js";
import { chatFamily } from "./chat.js";
import { dataSyncFamily } from "./data-sync.js";
import { dictionaryFamily } from "./dictionary.js";
import { documentsFamily } from "./documents.js";
import { feedbackFamily } from "./feedback.js";
import { historyFamily } from "./history.js";
import { libraryFamily } from "./library.js";
import { occupancyFamily } from "./occupancy.js";
import { pairingFamily } from "./pairing.js";
import { portalFamily } from "./portal.js";
import { remoteControlFamily } from "./remote-control.js";
import { workspacesFamily } from "./workspaces.js";

/** Every family of the API, in the order their schema steps apply. */
export const FAMILIES: Family[] = [
  authFamily,
  workspacesFamily,
  voiceFamily,
  occupancyFamily,
  documentsFamily,
  historyFamily,
  aiFamily,
  chatFamily,
  dataSyncFamily,
  dictionaryFamily,
  portalFamily,
  libraryFamily,
  feedbackFamily,
  pairingFamily,
  remoteControlFamily,
];
