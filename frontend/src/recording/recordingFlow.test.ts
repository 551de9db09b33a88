import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { createRecordingFlow, type RecordingFlow } from './recordingFlow'
import { resetRecording } from './useRecording'

const played = vi.hoisted(() => [] as string[])
vi.mock('@/sounds', () => ({ playSoundEffect: (name: string) => played.push(name) }))

const TARGET = { hwnd: '0x3A00007', pid: 4242, processName: 'gedit', title: 'Notes' }
const PREVIEW = {
  suggested_name: '2026-03-01 10:00',
  action_count: 4,
  duration_ms: 5200,
  with_movements: true,
  can_save: true,
}

let shell: FakeShell
let flow: RecordingFlow
let reported: { error: unknown; context?: string }[]
let opened: string[]
let navigated: string[]

const cmds = () => shell.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith('plugin:'))
const emitted = (event: string) =>
  shell
    .callsOf('plugin:event|emit')
    .filter((args) => args.event === event)
    .map((args) => args.payload)

async function settle(): Promise<void> {
  await shell.flush()
  await shell.flush()
}

async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms)
  await settle()
}

/** Runs a countdown to its end and lets the start land. */
async function countDown(): Promise<void> {
  await advance(3000)
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] })
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'))
  played.length = 0
  reported = []
  opened = []
  navigated = []
  shell = installFakeShell({
    commands: {
      start_recording: () => null,
      request_stop_recording: () => null,
      stop_recording: () => PREVIEW,
      save_pending_recording: () => 'macro-new',
      discard_pending_recording: () => null,
      show_recording_overlay: () => null,
      update_recording_overlay: () => null,
      hide_recording_overlay: () => null,
      execute_system_action: () => ({ success: true, message: 'Window brought to front successfully' }),
      open_recording_countdown: () => {
        // The countdown page announces itself once it is mounted.
        setTimeout(() => shell.emit('recording-countdown-ready'), 300)
        return null
      },
      show_recording_countdown: () => null,
      close_recording_countdown: () => null,
      open_recording_panel: () => null,
      close_recording_panel: () => null,
      show_main_window: () => null,
    },
  })
  resetRecording()
  flow = createRecordingFlow({
    reportError: (error, context) => reported.push({ error, context }),
    openMacro: (id) => {
      opened.push(id)
    },
    navigate: (location) => navigated.push(location.path),
  })
})

afterEach(() => {
  flow.dispose()
  resetRecording()
  shell.uninstall()
  vi.useRealTimers()
})

describe('countdown without a target', () => {
  it('counts 3, 2, 1 in the page and starts recording at 0, with no other window', async () => {
    void flow.onStartRecording({ withMovements: false })
    await settle()
    expect(flow.state.countdown).toBe(3)
    expect(flow.state.inPageCountdown).toBe(true)
    await advance(1000)
    expect(flow.state.countdown).toBe(2)
    await advance(1000)
    expect(flow.state.countdown).toBe(1)
    expect(shell.callsOf('start_recording')).toEqual([])
    await advance(1000)
    expect(flow.state.countdown).toBe(0)
    expect(shell.callsOf('start_recording')).toEqual([{ withMovements: false }])
    expect(flow.isRecording.value).toBe(true)
    expect(flow.state.starting).toBe(false)
    expect(played).toEqual(['recordingStart'])
    expect(flow.bannerShown()).toBe(true)
    expect(cmds().filter((cmd) => /countdown|panel|system_action/.test(cmd))).toEqual([])
    expect(emitted('recording-countdown')).toEqual([])
    expect(shell.callsOf('show_recording_overlay')).toEqual([{ duration: 0, actionCount: 0 }])
  })

  it('feeds the back end banner while recording, and hides it at the stop', async () => {
    void flow.startCountdown(true)
    await countDown()
    shell.emit('recording-action-captured', 3)
    await advance(250)
    const updates = shell.callsOf('update_recording_overlay')
    expect(updates.at(-1)).toEqual({ duration: 200, actionCount: 3 })
    // No panel was opened, so no panel is fed.
    expect(emitted('recording-panel-state')).toEqual([])
    const stopping = flow.stop()
    await advance(200)
    await stopping
    expect(shell.callsOf('hide_recording_overlay')).toHaveLength(1)
    expect(shell.callsOf('close_recording_panel')).toEqual([])
  })

  it('ignores a second start while counting down or recording', async () => {
    void flow.startCountdown(true)
    await advance(1500)
    void flow.startCountdown(false, TARGET)
    await advance(1500)
    expect(shell.callsOf('execute_system_action')).toEqual([])
    void flow.startCountdown(false)
    await advance(4000)
    expect(shell.callsOf('start_recording')).toEqual([{ withMovements: true }])
  })

  it('reports a start that fails and goes back to idle', async () => {
    shell.handle('start_recording', () => {
      throw { category: 'system_error', message: 'Failed to spawn thread: no more' }
    })
    void flow.startCountdown(true)
    await countDown()
    expect(reported).toEqual([
      {
        error: { category: 'system_error', message: 'Failed to spawn thread: no more' },
        context: 'Failed to start recording',
      },
    ])
    expect(flow.isRecording.value).toBe(false)
    expect(flow.state.starting).toBe(false)
    // The user may try again at once.
    shell.handle('start_recording', () => null)
    void flow.startCountdown(true)
    await countDown()
    expect(flow.isRecording.value).toBe(true)
  })
})

describe('countdown over a target window', () => {
  it('raises the target, opens the countdown window once it is ready and sends it the seconds', async () => {
    void flow.startCountdown(false, TARGET)
    await settle()
    expect(shell.callsOf('execute_system_action')).toEqual([
      {
        params: {
          category: 'layers',
          action_type: 'bringToFront',
          hwnd: '0x3A00007',
          pid: 4242,
          process_name: 'gedit',
          window_title: 'Notes',
          enable_random_offset: false,
          random_offset_min_x: 0,
          random_offset_max_x: 0,
          random_offset_min_y: 0,
          random_offset_max_y: 0,
        },
      },
    ])
    expect(shell.callsOf('open_recording_countdown')).toEqual([{ hwnd: '0x3A00007' }])
    // Not shown before its page says it is there.
    await advance(200)
    expect(shell.callsOf('show_recording_countdown')).toEqual([])
    await advance(100)
    expect(shell.callsOf('show_recording_countdown')).toHaveLength(1)
    expect(flow.state.inPageCountdown).toBe(false)
    await countDown()
    expect(emitted('recording-countdown')).toEqual([{ value: 3 }, { value: 2 }, { value: 1 }, { value: 0 }])
    expect(shell.callsOf('close_recording_countdown')).toHaveLength(1)
    expect(flow.isRecording.value).toBe(true)
    expect(shell.callsOf('open_recording_panel')).toEqual([{ hwnd: '0x3A00007' }])
    expect(flow.bannerShown()).toBe(false)

    shell.emit('recording-action-captured', 2)
    await advance(100)
    expect(emitted('recording-panel-state').at(-1)).toEqual({ duration: 100, actionCount: 2 })

    // The panel's Stop.
    const stopping = flow.onPanelStop()
    await advance(200)
    await stopping
    expect(shell.callsOf('close_recording_panel')).toHaveLength(1)
    expect(flow.state.saveOpen).toBe(true)
    expect(flow.state.preview).toEqual(PREVIEW)
  })

  it('shows the countdown window after 2500 ms when its page never answers', async () => {
    shell.handle('open_recording_countdown', () => null)
    void flow.startCountdown(true, TARGET)
    await advance(2499)
    expect(shell.callsOf('show_recording_countdown')).toEqual([])
    await advance(1)
    expect(shell.callsOf('show_recording_countdown')).toHaveLength(1)
    expect(flow.state.inPageCountdown).toBe(false)
    expect(flow.state.countdown).toBe(3)
  })

  it.each([
    ['open_recording_countdown', 'Failed to create countdown window: no display'],
    ['show_recording_countdown', 'Countdown window is not open'],
  ])('falls back to the page countdown when %s fails, and closes the window', async (cmd, text) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    shell.handle(cmd, () => {
      throw text
    })
    void flow.startCountdown(true, TARGET)
    await advance(300)
    expect(flow.state.inPageCountdown).toBe(true)
    expect(flow.state.countdown).toBe(3)
    expect(shell.callsOf('close_recording_countdown')).toHaveLength(1)
    expect(warn).toHaveBeenCalledWith('Failed to show the countdown over the application:', text)
    expect(reported).toEqual([])
    await countDown()
    expect(emitted('recording-countdown')).toEqual([])
    expect(flow.isRecording.value).toBe(true)
    warn.mockRestore()
  })

  it('reports a target that cannot be raised, counts down in the page and still records', async () => {
    shell.handle('execute_system_action', () => {
      throw { category: 'system_error', message: 'Window not found' }
    })
    void flow.startCountdown(true, TARGET)
    await settle()
    expect(reported).toEqual([
      {
        error: { category: 'system_error', message: 'Window not found' },
        context: 'Failed to bring the application to the front',
      },
    ])
    expect(shell.callsOf('open_recording_countdown')).toEqual([])
    expect(flow.state.inPageCountdown).toBe(true)
    await countDown()
    expect(flow.isRecording.value).toBe(true)
  })

  it('shows the banner in the main window when the panel cannot open', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    shell.handle('open_recording_panel', () => {
      throw 'Failed to create the recording panel: no display'
    })
    void flow.startCountdown(true, TARGET)
    await advance(300)
    await countDown()
    expect(flow.isRecording.value).toBe(true)
    expect(flow.state.panelFailed).toBe(true)
    expect(flow.bannerShown()).toBe(true)
    await advance(300)
    expect(emitted('recording-panel-state')).toEqual([])
    const stopping = flow.stop()
    await advance(200)
    await stopping
    expect(shell.callsOf('close_recording_panel')).toEqual([])
    warn.mockRestore()
  })
})

describe('F9', () => {
  it('starts a countdown with movements and no target when idle, and stops while recording', async () => {
    await flow.onF9()
    await settle()
    expect(flow.state.countdown).toBe(3)
    expect(flow.state.lastOptions).toEqual({ withMovements: true, target: null })
    // During the countdown it does nothing.
    await flow.onF9()
    await countDown()
    expect(shell.callsOf('start_recording')).toEqual([{ withMovements: true }])

    const stopping = flow.onF9()
    // A second press while the first is handled is ignored.
    void flow.onF9()
    await advance(200)
    await stopping
    expect(shell.callsOf('request_stop_recording')).toHaveLength(1)
    expect(shell.callsOf('stop_recording')).toHaveLength(1)
    expect(shell.callsOf('show_main_window')).toHaveLength(1)
    expect(flow.state.saveOpen).toBe(true)
    expect(flow.isRecording.value).toBe(false)

    // With the save dialog open it does nothing.
    await flow.onF9()
    await advance(4000)
    expect(shell.callsOf('start_recording')).toHaveLength(1)
    expect(flow.state.countdown).toBe(0)
  })
})

describe('stopping', () => {
  it('opens one save dialog when two stops overlap', async () => {
    void flow.startCountdown(true)
    await countDown()
    const first = flow.stop()
    const second = flow.stop()
    await advance(200)
    await Promise.all([first, second])
    expect(shell.callsOf('stop_recording')).toHaveLength(1)
    expect(shell.callsOf('show_main_window')).toHaveLength(1)
    expect(flow.state.saveOpen).toBe(true)
  })

  it('reports a failed stop and leaves the page no longer recording', async () => {
    void flow.startCountdown(true)
    await countDown()
    shell.handle('stop_recording', () => {
      throw { category: 'unknown', message: 'No recording in progress' }
    })
    const stopping = flow.stop()
    await advance(200)
    await stopping
    expect(reported).toEqual([
      { error: { category: 'unknown', message: 'No recording in progress' }, context: 'Error stopping recording' },
    ])
    expect(flow.isRecording.value).toBe(false)
    expect(flow.state.saveOpen).toBe(false)
  })
})

describe('save dialog', () => {
  async function recordAndStop(target?: typeof TARGET, withMovements = true): Promise<void> {
    void flow.startCountdown(withMovements, target)
    await advance(300)
    await countDown()
    const stopping = flow.stop()
    await advance(200)
    await stopping
  }

  it('saves under the name, opens the new macro and goes to the library', async () => {
    await recordAndStop()
    await flow.save('Ma macro')
    expect(shell.callsOf('save_pending_recording')).toEqual([{ name: 'Ma macro' }])
    expect(opened).toEqual(['macro-new'])
    expect(navigated).toEqual(['/macros'])
    expect(flow.state.saveOpen).toBe(false)
    expect(flow.state.preview).toBeNull()
    expect(flow.state.saving).toBe(false)
  })

  it('keeps the dialog and the recording when the save fails', async () => {
    await recordAndStop()
    const failure = { category: 'unknown', message: 'Échec de la sauvegarde de la macro: disk full' }
    shell.handle('save_pending_recording', () => {
      throw failure
    })
    await flow.save('Ma macro')
    expect(reported).toEqual([{ error: failure, context: 'Error saving recording' }])
    expect(flow.state.saveOpen).toBe(true)
    expect(flow.state.preview).toEqual(PREVIEW)
    expect(flow.state.saving).toBe(false)
    expect(shell.callsOf('discard_pending_recording')).toEqual([])
    expect(navigated).toEqual([])
  })

  it('ignores a discard while a save runs', async () => {
    await recordAndStop()
    let finish: (id: string) => void = () => {}
    shell.handle('save_pending_recording', () => new Promise<string>((resolve) => (finish = resolve)))
    const saving = flow.save('Ma macro')
    await settle()
    expect(flow.state.saving).toBe(true)
    await flow.discard()
    expect(shell.callsOf('discard_pending_recording')).toEqual([])
    finish('macro-new')
    await saving
    expect(opened).toEqual(['macro-new'])
  })

  it('discards and closes, even when the discard fails', async () => {
    await recordAndStop()
    shell.handle('discard_pending_recording', () => {
      throw 'gone'
    })
    await flow.discard()
    expect(reported).toEqual([{ error: 'gone', context: 'Error discarding recording' }])
    expect(flow.state.saveOpen).toBe(false)
    expect(flow.state.preview).toBeNull()
  })

  it('starts over with the last options after discarding the pending recording', async () => {
    await recordAndStop(TARGET, false)
    const before = shell.calls.length
    void flow.restart()
    await advance(300)
    const after = shell.calls
      .slice(before)
      .map((call) => call.cmd)
      .filter((cmd) => !cmd.startsWith('plugin:'))
    expect(after.slice(0, 3)).toEqual([
      'discard_pending_recording',
      'execute_system_action',
      'open_recording_countdown',
    ])
    expect(flow.state.saveOpen).toBe(false)
    await countDown()
    expect(shell.callsOf('start_recording')).toEqual([{ withMovements: false }, { withMovements: false }])
    expect(shell.callsOf('open_recording_panel')).toEqual([{ hwnd: TARGET.hwnd }, { hwnd: TARGET.hwnd }])
  })
})

describe('frame hooks', () => {
  it.each([
    [{ withMovements: true, target: TARGET }, true, TARGET],
    [{ withMovements: false }, false, null],
    // A target that is not a window record counts as none.
    [{ withMovements: true, target: { title: 'no handle' } }, true, null],
    [{ withMovements: true, target: 'garbage' }, true, null],
  ])('the start-recording event %j counts down with its options', async (detail, withMovements, target) => {
    void flow.onStartRecording(detail)
    await settle()
    expect(flow.state.lastOptions).toEqual({ withMovements, target })
  })

  it('stops the countdown when the window goes', async () => {
    void flow.startCountdown(true)
    await advance(1000)
    flow.dispose()
    await advance(5000)
    expect(shell.callsOf('start_recording')).toEqual([])
  })

  it.each([
    ['while the countdown window gets ready', 100],
    ['while it counts over the target', 1500],
  ])('closes the countdown window over the target when the window goes %s', async (_when, after) => {
    void flow.startCountdown(true, TARGET)
    await advance(after)
    flow.dispose()
    await advance(5000)
    expect(shell.callsOf('open_recording_countdown')).toHaveLength(1)
    expect(shell.callsOf('close_recording_countdown')).toHaveLength(1)
    expect(shell.callsOf('start_recording')).toEqual([])
  })
})
