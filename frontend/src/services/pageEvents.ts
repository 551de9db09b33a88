// Events between the components of one window, sent as DOM events on the
// window object; other windows never see them.

export const REQUEST_APP_CLOSE = 'request-app-close'
export const START_RECORDING = 'start-recording'

export interface StartRecordingDetail {
  withMovements: boolean
  /** The window to record in, when one was picked. */
  target?: unknown
}

export function requestAppClose(): void {
  window.dispatchEvent(new CustomEvent(REQUEST_APP_CLOSE))
}

export function requestStartRecording(detail: StartRecordingDetail): void {
  window.dispatchEvent(new CustomEvent(START_RECORDING, { detail }))
}

/** Every event between the components of one window, by name, with its detail. */
export interface PageEvents {
  [REQUEST_APP_CLOSE]: null
  [START_RECORDING]: StartRecordingDetail
}

/** Returns the function that removes the listener. */
export function onPageEvent<K extends keyof PageEvents>(name: K, handler: (detail: PageEvents[K]) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<PageEvents[K]>).detail)
  window.addEventListener(name, listener)
  return () => window.removeEventListener(name, listener)
}
