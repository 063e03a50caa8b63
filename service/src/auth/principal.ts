/** Who is calling: a signed-in user (access token) or an anonymous session. */
export type Principal =
  | {
      kind: "user";
      userId: string;
      email: string;
      professionalId: string;
      workspaceId: string | null;
      scope: string | null;
      loginSessionId: string;
    }
  | { kind: "anonymous"; anonId: string };

/** The key under which a caller's records are stored. */
export function ownerKey(principal: Principal): string {
  return principal.kind === "user" ? `u:${principal.userId}` : `anon:${principal.anonId}`;
}
