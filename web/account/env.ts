import { z } from "zod";
import { ACCOUNT_TEXTS } from "./texts";

function isHttpUrl(value: string): boolean {
  try {
    return ["http:", "https:"].includes(new URL(value).protocol);
  } catch {
    return false;
  }
}

const absoluteUrl = z.string().refine(isHttpUrl, "URL http(s) absolue attendue");

/** The addresses of the service a build carries; the local build talks to service/. */
export const EnvConfigSchema = z.object({
  apiBaseUrl: absoluteUrl.default("http://localhost:8000").transform((u) => u.replace(/\/$/, "")),
  // The local service stands in for the account portal under "/hub".
  hubBaseUrl: absoluteUrl.default("http://localhost:8000/hub"),
  // No default: without a web edition, the desktop login's callback is the loopback listener.
  webAppBaseUrl: absoluteUrl.optional(),
  environment: z.enum(["local", "preview", "production"]).default("local"),
});

export type EnvConfig = z.infer<typeof EnvConfigSchema>;

/** The build's variables, as Vite hands them over (empty values count as missing). */
export interface EnvSource {
  VITE_API_BASE_URL?: string;
  VITE_HUB_BASE_URL?: string;
  VITE_WEB_APP_BASE_URL?: string;
  VITE_APP_ENV?: string;
}

/**
 * What the host of the page may set before the bundle runs, over the build's values: the
 * end-to-end tests point a built bundle at a service on a port chosen at run time this way.
 */
export const HOST_ENV_GLOBAL = "__ORVANE_ENV__";
const HostEnvSchema = z
  .object({
    apiBaseUrl: z.string(),
    hubBaseUrl: z.string(),
    webAppBaseUrl: z.string(),
    environment: z.string(),
  })
  .partial()
  .strict();

/** Validates the build's configuration; a bad value stops the page with a clear error. */
export function readEnvConfig(source: EnvSource, host?: unknown): EnvConfig {
  const given = (value: string | undefined) => (value?.trim() ? value.trim() : undefined);
  const overrides = HostEnvSchema.safeParse(host ?? {});
  if (!overrides.success) throw new Error(`${ACCOUNT_TEXTS.invalidEnvConfig} : ${HOST_ENV_GLOBAL}`);
  const result = EnvConfigSchema.safeParse({
    apiBaseUrl: given(overrides.data.apiBaseUrl ?? source.VITE_API_BASE_URL),
    hubBaseUrl: given(overrides.data.hubBaseUrl ?? source.VITE_HUB_BASE_URL),
    webAppBaseUrl: given(overrides.data.webAppBaseUrl ?? source.VITE_WEB_APP_BASE_URL),
    environment: given(overrides.data.environment ?? source.VITE_APP_ENV),
  });
  if (!result.success) {
    const fields = result.error.issues.map((i) => i.path.join(".")).join(", ");
    throw new Error(`${ACCOUNT_TEXTS.invalidEnvConfig} : ${fields}`);
  }
  return result.data;
}

export const appEnv: EnvConfig = readEnvConfig(
  import.meta.env as EnvSource,
  (globalThis as Record<string, unknown>)[HOST_ENV_GLOBAL],
);

/** Base of every REST path, e.g. apiBaseUrl() + "/auth/me". */
export const apiBaseUrl = (): string => appEnv.apiBaseUrl;
/** Base of the account portal's login and registration pages. */
export const hubBaseUrl = (): string => appEnv.hubBaseUrl;
/** The web edition's public address without its trailing slash; none when the build has none. */
export const webAppBaseUrl = (): string | null => appEnv.webAppBaseUrl?.replace(/\/$/, "") ?? null;
/** The API base with "http" turned into "ws" (https gives wss), base of the two sockets. */
export const apiSocketBaseUrl = (): string => appEnv.apiBaseUrl.replace(/^http/, "ws");
