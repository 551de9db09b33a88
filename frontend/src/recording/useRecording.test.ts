import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { errorText, resetRecording, useRecording } from './useRecording'

vi.mock('@/sounds', () => ({ playSoundEffect: () => {} }))

let shell: FakeShell
const recording = useRecording()

const cmds = () => shell.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith('plugin:'))

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] })
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'))
  shell = installFakeShell({
    commands: {
      start_recording: () => null,
      request_stop_recording: () => null,
      stop_recording: () => ({ action_count: 1, duration_ms: 900, with_movements: false, can_save: true }),
      discard_pending_recording: () => null,
    },
  })
  resetRecording()
})

afterEach(() => {
  resetRecording()
  shell.uninstall()
  vi.useRealTimers()
})

describe('errorText', () => {
  it.each([
    ['Recording already in progress', 'Recording already in progress'],
    [{ category: 'unknown', message: 'Recording already in progress' }, 'Recording already in progress'],
    [new Error('boom'), 'boom'],
    [{ System: { Permission: { action: 'a' } } }, '{"System":{"Permission":{"action":"a"}}}'],
    [undefined, 'undefined'],
  ])('%j reads as %j', (error, text) => {
    expect(errorText(error)).toBe(text)
  })
})

describe('starting', () => {
  it.each([
    ['a text', 'Recording already in progress'],
    ['a command error', { category: 'unknown', message: 'RECORDING ALREADY IN PROGRESS' }],
  ])('recovers once from a recording left running (%s)', async (_kind, refusal) => {
    let starts = 0
    shell.handle('start_recording', () => {
      starts += 1
      if (starts === 1) throw refusal
      return null
    })
    await recording.startActualRecording(true)
    expect(cmds()).toEqual([
      'start_recording',
      'request_stop_recording',
      'stop_recording',
      'discard_pending_recording',
      'start_recording',
    ])
    expect(recording.isRecording.value).toBe(true)
  })

  it('tries the start again even when the recovery fails, and passes on a second refusal', async () => {
    shell.handle('start_recording', () => {
      throw 'Recording already in progress'
    })
    shell.handle('stop_recording', () => {
      throw 'No recording in progress'
    })
    await expect(recording.startActualRecording(false)).rejects.toBe('Recording already in progress')
    // The stop failed: nothing is discarded, and the start is tried once more only.
    expect(cmds()).toEqual(['start_recording', 'request_stop_recording', 'stop_recording', 'start_recording'])
    expect(recording.isRecording.value).toBe(false)
  })

  it('passes on any other refusal without a retry', async () => {
    shell.handle('start_recording', () => {
      throw { category: 'system_error', message: 'Failed to spawn thread: x' }
    })
    await expect(recording.startActualRecording(true)).rejects.toEqual({
      category: 'system_error',
      message: 'Failed to spawn thread: x',
    })
    expect(cmds()).toEqual(['start_recording'])
    expect(recording.isRecording.value).toBe(false)
  })

  it('joins a start already under way, and does nothing while recording', async () => {
    const first = recording.startActualRecording(true)
    const second = recording.startActualRecording(false)
    await Promise.all([first, second])
    await recording.startActualRecording(false)
    expect(shell.callsOf('start_recording')).toEqual([{ withMovements: true }])
  })

  it('ticks the duration every 100 ms and follows the captured count', async () => {
    await recording.startActualRecording(true)
    await shell.flush()
    await vi.advanceTimersByTimeAsync(350)
    expect(recording.recordingDuration.value).toBe(300)
    shell.emit('recording-action-captured', 7)
    expect(recording.actionCount.value).toBe(7)
    for (const bad of ['not a number', null, '12']) shell.emit('recording-action-captured', bad)
    expect(recording.actionCount.value).toBe(7)
  })
})

describe('stopping', () => {
  it('asks the recorder to stop, waits 150 ms, then takes the result and resets', async () => {
    await recording.startActualRecording(true)
    shell.emit('recording-action-captured', 2)
    const stopping = recording.handleStopRecording()
    await shell.flush()
    expect(cmds()).toEqual(['start_recording', 'request_stop_recording'])
    await vi.advanceTimersByTimeAsync(149)
    expect(shell.callsOf('stop_recording')).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    await expect(stopping).resolves.toEqual({
      action_count: 1,
      duration_ms: 900,
      with_movements: false,
      can_save: true,
    })
    expect(recording.isRecording.value).toBe(false)
    expect(recording.actionCount.value).toBe(0)
    expect(recording.recordingDuration.value).toBe(0)
    // The listener went with the recording.
    shell.emit('recording-action-captured', 9)
    expect(recording.actionCount.value).toBe(0)
  })

  it('answers null to a stop while another runs', async () => {
    await recording.startActualRecording(true)
    const first = recording.handleStopRecording()
    await expect(recording.handleStopRecording()).resolves.toBeNull()
    await vi.advanceTimersByTimeAsync(150)
    await expect(first).resolves.not.toBeNull()
    expect(shell.callsOf('request_stop_recording')).toHaveLength(1)
  })

  it('resets the state when the stop fails, and lets a later stop run', async () => {
    await recording.startActualRecording(true)
    shell.handle('request_stop_recording', () => {
      throw 'No recording in progress'
    })
    await expect(recording.handleStopRecording()).rejects.toBe('No recording in progress')
    expect(recording.isRecording.value).toBe(false)
    shell.handle('request_stop_recording', () => null)
    const again = recording.handleStopRecording()
    await vi.advanceTimersByTimeAsync(150)
    await expect(again).resolves.not.toBeNull()
  })
})
