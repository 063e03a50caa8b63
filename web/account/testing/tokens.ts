/** An unsigned JWT with these claims: enough for what the client reads of a token. */
export function tokenWith(claims: Record<string, unknown>): string {
  const part = (value: object) =>
    btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))))
      .replace(/\+/g, "-")
      .replace(/\//g, "_")
      .replace(/=+$/, "");
  return `${part({ alg: "HS256", typ: "JWT" })}.${part(claims)}.c2lnbmF0dXJl`;
}

export const secondsFromNow = (s: number) => Math.floor(Date.now() / 1000) + s;
