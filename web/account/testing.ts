// What the suites of other folders use of the account: a fresh or signed-in record, and the
// controls of the local service.
export { freshAccount, signedIn } from "./testing/account";
export {
  apiFailure,
  seenByService,
  testService,
  type LoggedRequest,
  type TestUser,
} from "./testing/service";
export { secondsFromNow, tokenWith } from "./testing/tokens";
