// The audio worklet that hands the page blocks of 4,096 samples of the first input's first
// channel. It runs on the audio rendering thread and allocates only the posted copy.
export const PCM_RECORDER_NAME = "pcm-recorder";
export const WORKLET_BLOCK = 4096;

export const PCM_RECORDER_SOURCE = `
class PcmRecorderProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.buffer = new Float32Array(${WORKLET_BLOCK});
    this.offset = 0;
  }
  process(inputs) {
    const input = inputs[0];
    const channel = input && input[0];
    if (!channel) return true;
    let read = 0;
    while (read < channel.length) {
      const n = Math.min(channel.length - read, this.buffer.length - this.offset);
      this.buffer.set(channel.subarray(read, read + n), this.offset);
      this.offset += n;
      read += n;
      if (this.offset === this.buffer.length) {
        this.port.postMessage(this.buffer.slice());
        this.offset = 0;
      }
    }
    return true;
  }
}
registerProcessor("${PCM_RECORDER_NAME}", PcmRecorderProcessor);
`;
