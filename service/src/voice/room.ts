import type { JsonObject } from "../http/fields.js";
import type { SourceDevice } from "./recordings.js";

export type RoomRole = "host" | "mobile";

/** One dictation socket that joined its account's room. */
export interface RoomMember {
  readonly account: string;
  readonly device: SourceDevice;
  readonly deviceInstance: string | null;
  readonly role: RoomRole;
  /** Sends one message as it is: room messages carry their fields beside `type`. */
  deliver(message: JsonObject): void;
}

export const SUPERSEDED_REASON = "Ce compte est utilisé sur un autre appareil du même type.";

export function roleOf(device: SourceDevice): RoomRole {
  return device === "mobile" ? "mobile" : "host";
}

/** The device field of a room message: only a kind the pages know. */
function deviceField(device: SourceDevice): JsonObject {
  return device === "unknown" ? {} : { device };
}

/**
 * The rooms of the accounts: who is present, and the relay between the devices of one account.
 * Nothing here ever reaches another account's sockets.
 */
export class AccountRooms {
  private readonly rooms = new Map<string, Set<RoomMember>>();

  private membersOf(account: string): Set<RoomMember> {
    let members = this.rooms.get(account);
    if (!members) {
      members = new Set();
      this.rooms.set(account, members);
    }
    return members;
  }

  /**
   * The newcomer learns who is there, the others learn of it, and an older socket of the same
   * device kind from another installation is told it has been superseded. The service closes
   * nothing itself: the evicted page decides (a dictation in progress is never cut).
   */
  join(member: RoomMember): void {
    const members = this.membersOf(member.account);
    const others = [...members];
    members.add(member);
    member.deliver({
      type: "peer_state",
      roles: distinct(others.map((m) => m.role)),
      devices: distinct(others.map((m) => m.device).filter((d) => d !== "unknown")),
    });
    for (const other of others) {
      other.deliver({ type: "peer_connected", role: member.role, ...deviceField(member.device) });
      if (
        other.device === member.device &&
        other.device !== "unknown" &&
        !sameInstance(other, member)
      ) {
        other.deliver({
          type: "session_superseded",
          role: other.role,
          reason: SUPERSEDED_REASON,
          ...(member.deviceInstance === null ? {} : { device_instance: member.deviceInstance }),
        });
      }
    }
  }

  /** `peer_disconnected` once no socket of the leaver's device kind remains. */
  leave(member: RoomMember): void {
    const members = this.rooms.get(member.account);
    if (!members?.delete(member)) return;
    if (members.size === 0) {
      this.rooms.delete(member.account);
      return;
    }
    if ([...members].some((m) => m.device === member.device)) return;
    for (const other of members) {
      other.deliver({
        type: "peer_disconnected",
        role: member.role,
        ...deviceField(member.device),
      });
    }
  }

  /** The payload goes to every other socket of the sender's room; answers how many got it. */
  relay(from: RoomMember, payload: JsonObject): number {
    let delivered = 0;
    for (const other of this.rooms.get(from.account) ?? []) {
      if (other === from) continue;
      other.deliver({ type: "peer_event", from_role: from.role, payload });
      delivered++;
    }
    return delivered;
  }
}

function distinct<T>(values: T[]): T[] {
  return [...new Set(values)];
}

/** Without an instance id on both sides nothing says it is the same installation. */
function sameInstance(a: RoomMember, b: RoomMember): boolean {
  return a.deviceInstance !== null && a.deviceInstance === b.deviceInstance;
}
