const shellClient = () => import("../shell-client");

/** The system the program is built for; call inside the shell only. Rejects on failure. */
export async function getPlatform(): Promise<string> {
  const { invoke } = await shellClient();
  return invoke<string>("get_platform");
}

/** The product name and version ("Vantrel Orvane v0.3.0"); call inside the shell only. */
export async function getAppInfo(): Promise<string> {
  const { invoke } = await shellClient();
  return invoke<string>("get_app_info");
}
