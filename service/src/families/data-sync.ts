import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family, SocketEndpoint } from "../context.js";
import { HttpError } from "../http/errors.js";
import { bodyObject } from "../http/fields.js";

/**
 * Data synchronisation: each account's devices hold a socket on which the service relays the
 * events one of them posts, and pushes the changes of the dictation slots.
 */
export const dataSyncFamily: Family = {
  name: "data-sync",
  migrations: [],
  routes: ({ events }) => [
    {
      method: "POST",
      path: "/api/v1/voice-recognition/orvane-events",
      operation: "events.post",
      auth: "user",
      handle: ({ body, principal }) => {
        const event = bodyObject(body);
        if (typeof event.type !== "string" || event.type.trim() === "") {
          throw HttpError.of(400, "MISSING_FIELD", "type");
        }
        // Relayed to every device of the account, the sender's included: the client applies
        // every valid event it receives.
        events.publish(ownerKey(userOf(principal)), event);
        return { status: 202, body: {} };
      },
    },
  ],
  sockets: ({ events }): SocketEndpoint[] => [
    {
      path: "/ws/orvane-data",
      operation: "ws.data.connect",
      auth: "user",
      accept(socket, caller) {
        events.add(ownerKey(caller.principal), socket);
        // Devices only listen here; what they send goes through the posted events.
        socket.on("message", () => undefined);
      },
      closeAll() {
        events.closeAll(1001, "arrêt du service");
      },
    },
  ],
};
