// Payloads of the native listener, for the tests.

export const CONNECTED_PAYLOAD = {
  connected: true,
  status: "connected",
  vendorId: 2321,
  productId: 3100,
  model: "SpeechMike III / Premium (filaire)",
  message: null,
};

/** A `speechmike-input` payload: a button report holding `word`, marker at byte 0. */
export const buttonsPayload = (word: number) => ({
  data: [0x80, 0, 0, 0, 0, 0, 0, word & 0xff, word >> 8],
});
