import { chatModelEngine } from "./ai/chat-engine.js";
import { literalAssistantEngine, type AssistantEngine } from "./ai/engine.js";
import { firstWordsTitles, type TitleEngine } from "./ai/titles.js";
import type { ServiceConfig } from "./config.js";
import type { Logger } from "./log.js";
import { measuringEngine, type RecognitionEngine } from "./voice/engine.js";
import { recognizerEngine } from "./voice/recognizer.js";

export interface Engines {
  recognition: RecognitionEngine;
  assistant: AssistantEngine;
  titles: TitleEngine;
}

/** Where an address is shown, its credentials and path are not. */
const originOf = (url: string) => new URL(url).origin;

/**
 * The engines the settings name: the user's own recogniser and chat model when configured,
 * else the local ones, which never write clinical text.
 */
export function chooseEngines(config: ServiceConfig, log: Logger): Engines {
  const { recognizer, chatModel } = config;
  if (recognizer) {
    log.info(`voice: recognition by the ${recognizer.api} server at ${originOf(recognizer.url)}`);
  }
  if (chatModel) log.info(`ai: assistant by the chat model at ${originOf(chatModel.url)}`);
  const model = chatModel && chatModelEngine(chatModel, log);
  return {
    recognition: recognizer ? recognizerEngine(recognizer, log) : measuringEngine,
    assistant: model ?? literalAssistantEngine,
    titles: model ?? firstWordsTitles,
  };
}
