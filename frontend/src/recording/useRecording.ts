// The main page's recording state: one copy for every caller of the page, so the
// banner, the buttons and F9 all see the same recording.
import { readonly, ref } from 'vue'
import { listen, type UnlistenFn } from '@/shell'
import * as recorderApi from '@/services/api/recorder'
import type { RecordingPreview } from '@/services/api/recorder'
import { playSoundEffect } from '@/sounds'

export const DURATION_TICK_MS = 100
export const STOP_SETTLE_MS = 150
export const ACTION_CAPTURED_EVENT = 'recording-action-captured'

const isRecording = ref(false)
const recordingDuration = ref(0)
const actionCount = ref(0)
let startedAt: number | null = null
let durationTimer: ReturnType<typeof setInterval> | undefined
let actionListener: UnlistenFn | undefined
// Bumped by every reset, so a listener that lands after its recording ended is let go.
let generation = 0
let stopInFlight = false
let pendingStart: Promise<void> | null = null

/** The text of a rejection as the back end or the page wrote it. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error
  const message = (error as { message?: unknown } | null)?.message
  if (typeof message === 'string') return message
  try {
    const json = JSON.stringify(error)
    if (typeof json === 'string') return json
  } catch {
    // A value JSON cannot write (a cycle, a BigInt) still has a string form.
  }
  return String(error)
}

function isAlreadyRecording(error: unknown): boolean {
  return /already in progress/i.test(errorText(error))
}

/** Removes the duration timer and the count listener, and nothing else. */
function cleanupRecordingResources(): void {
  if (durationTimer !== undefined) clearInterval(durationTimer)
  durationTimer = undefined
  actionListener?.()
  actionListener = undefined
  generation += 1
}

function stopRecording(): void {
  cleanupRecordingResources()
  isRecording.value = false
  recordingDuration.value = 0
  actionCount.value = 0
  startedAt = null
}

/**
 * A recording that an earlier page (or a crash of this one) left running would
 * refuse every new start: it is stopped and its result dropped, once.
 */
async function recoverStaleRecording(): Promise<boolean> {
  try {
    await recorderApi.requestStopRecording()
    await recorderApi.stopRecording()
    await recorderApi.discardPendingRecording()
    return true
  } catch {
    return false
  }
}

async function begin(withMovements: boolean): Promise<void> {
  try {
    try {
      await recorderApi.startRecording(withMovements)
    } catch (error) {
      if (!isAlreadyRecording(error)) throw error
      await recoverStaleRecording()
      await recorderApi.startRecording(withMovements)
    }
    playSoundEffect('recordingStart')
    cleanupRecordingResources()
    const mine = generation
    isRecording.value = true
    startedAt = Date.now()
    actionCount.value = 0
    recordingDuration.value = 0
    durationTimer = setInterval(() => {
      if (startedAt !== null) recordingDuration.value = Date.now() - startedAt
    }, DURATION_TICK_MS)
    // The back end records from here on: without its count the recording still goes on.
    try {
      const unlisten = await listen(ACTION_CAPTURED_EVENT, (event) => {
        const count = event.payload
        if (typeof count === 'number' && Number.isFinite(count)) actionCount.value = count
      })
      if (mine === generation) actionListener = unlisten
      else unlisten()
    } catch (error) {
      console.warn('Failed to follow the captured actions:', error)
    }
  } catch (error) {
    isRecording.value = false
    cleanupRecordingResources()
    throw error
  }
}

function startActualRecording(withMovements: boolean): Promise<void> {
  if (isRecording.value) return Promise.resolve()
  if (pendingStart) return pendingStart
  const start = begin(withMovements).finally(() => {
    pendingStart = null
  })
  pendingStart = start
  return start
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

/** Stops the recording and answers what it holds; null while another stop runs. */
async function handleStopRecording(): Promise<RecordingPreview | null> {
  if (stopInFlight) return null
  stopInFlight = true
  try {
    await recorderApi.requestStopRecording()
    // Lets the capture hand over the input it already took.
    await wait(STOP_SETTLE_MS)
    const preview = await recorderApi.stopRecording()
    stopRecording()
    return preview
  } catch (error) {
    stopRecording()
    throw error
  } finally {
    stopInFlight = false
  }
}

export function useRecording() {
  return {
    isRecording: readonly(isRecording),
    recordingDuration: readonly(recordingDuration),
    actionCount: readonly(actionCount),
    startActualRecording,
    stopRecording,
    cleanupRecordingResources,
    handleStopRecording,
  }
}

/** Back to a page that never recorded (tests start from a fresh page). */
export function resetRecording(): void {
  stopRecording()
  stopInFlight = false
  pendingStart = null
}
