import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { requestAppClose, requestStartRecording } from '@/services/pageEvents'
import { createMainFrame, overlayHideDelaySeconds, type MainFrame, type MainFrameDeps } from './mainFrame'

let shell: FakeShell
let settings: Record<string, string>
let running: unknown[]
let deps: MainFrameDeps & {
  [K in 'navigate' | 'reportError' | 'playMacroEndSound' | 'setSetting']: ReturnType<typeof vi.fn>
}
let frame: MainFrame

function makeDeps() {
  return {
    getAllSettings: vi.fn(async () => ({ ...settings })),
    getSetting: vi.fn(async (key: string) => settings[key] ?? null),
    setSetting: vi.fn(async (key: string, value: string) => {
      settings[key] = value
    }),
    navigate: vi.fn(),
    reportError: vi.fn(),
    playMacroEndSound: vi.fn(),
    listenForMacroResults: vi.fn(async () => []),
    parseNotificationLaunch: (payload: unknown) =>
      typeof payload === 'string' && payload.startsWith('macro-execution:') && payload.length > 16
        ? payload.slice(16)
        : null,
    startAutoCheck: vi.fn(),
    stopAutoCheck: vi.fn(),
    syncNativeShortcuts: vi.fn(async () => {}),
    startTourIfFirstLaunch: vi.fn(),
    countMacros: vi.fn(async () => 0),
    recording: { onF9: vi.fn(), onPanelStop: vi.fn(), onStartRecording: vi.fn(), dispose: vi.fn() },
  }
}

beforeEach(() => {
  settings = {}
  running = []
  shell = installFakeShell({
    commands: {
      list_active_executions: () => running,
      take_pending_macro_launch: () => null,
      quit_velto: () => null,
      hide_main_window: () => null,
      show_macro_overlay: () => null,
      hide_macro_overlay: () => null,
      configure_overlay_shortcut: () => ({ success: true }),
      execute_macro_by_id_async: () => 'exec-1',
    },
  })
  deps = makeDeps() as typeof deps
  frame = createMainFrame(deps)
})

afterEach(() => {
  frame.stop()
  shell.uninstall()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const cmds = () => shell.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith('plugin:'))

describe('close flow', () => {
  it.each([
    ['tray', 'hide_main_window'],
    ['quit', 'quit_velto'],
  ])('with "%s" stored and nothing running it acts without a dialog', async (stored, command) => {
    settings['background.closeBehavior'] = stored
    await frame.runCloseFlow()
    expect(frame.closeDialogOpen.value).toBe(false)
    expect(cmds()).toContain(command)
  })

  it('shows the dialog while a run is active, even with a stored choice', async () => {
    settings['background.closeBehavior'] = 'tray'
    running = [{ executionId: 'e', macroId: 'm', macroName: 'Backup' }]
    frame.rememberChoice.value = true
    await frame.runCloseFlow()
    expect(frame.closeDialogOpen.value).toBe(true)
    expect(frame.activeCount.value).toBe(1)
    expect(frame.rememberChoice.value).toBe(false)
    expect(cmds()).not.toContain('hide_main_window')
  })

  it('shows the dialog when no valid choice is stored', async () => {
    settings['background.closeBehavior'] = 'minimize'
    await frame.runCloseFlow()
    expect(frame.closeDialogOpen.value).toBe(true)
  })

  it('forced by the tray Quit, it shows the dialog, and remembering stores the new choice', async () => {
    settings['background.closeBehavior'] = 'quit'
    await frame.runCloseFlow(true)
    expect(frame.closeDialogOpen.value).toBe(true)
    frame.rememberChoice.value = true
    await frame.choose('tray')
    expect(deps.setSetting).toHaveBeenCalledWith('background.closeBehavior', 'tray')
    expect(frame.closeDialogOpen.value).toBe(false)
    expect(cmds()).toContain('hide_main_window')
  })

  it('stores nothing when the dialog is cancelled, even with remember ticked', async () => {
    await frame.runCloseFlow()
    frame.rememberChoice.value = true
    frame.cancelCloseDialog()
    expect(frame.closeDialogOpen.value).toBe(false)
    expect(deps.setSetting).not.toHaveBeenCalled()
  })

  it('does not remember a choice made while runs are active', async () => {
    running = [{}, {}]
    await frame.runCloseFlow()
    frame.rememberChoice.value = true
    await frame.choose('quit')
    expect(deps.setSetting).not.toHaveBeenCalled()
    expect(cmds()).toContain('quit_velto')
  })

  it('still quits when remembering the choice fails', async () => {
    deps.setSetting.mockRejectedValueOnce({ category: 'unknown', message: 'database is locked' })
    await frame.runCloseFlow()
    frame.rememberChoice.value = true
    await frame.choose('quit')
    expect(deps.reportError).toHaveBeenCalledWith(expect.anything(), 'Saving the close behaviour')
    expect(cmds()).toContain('quit_velto')
  })

  it('can still close when the running list cannot be read', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    shell.handle('list_active_executions', () => {
      throw 'list_active_executions is not available yet'
    })
    settings['background.closeBehavior'] = 'quit'
    await frame.runCloseFlow()
    expect(cmds()).toContain('quit_velto')
  })
})

describe('start-up listeners', () => {
  it('intercepts the window close, the tray Quit and the title bar close', async () => {
    await frame.start()
    expect(shell.closeHandled).toBe(true)
    settings['background.closeBehavior'] = 'tray'

    shell.requestClose()
    await shell.flush()
    expect(shell.closed).toBe(false)
    expect(cmds().filter((c) => c === 'hide_main_window')).toHaveLength(1)

    shell.emit('velto-quit-requested')
    await shell.flush()
    expect(frame.closeDialogOpen.value).toBe(true)

    frame.cancelCloseDialog()
    requestAppClose()
    await shell.flush()
    expect(cmds().filter((c) => c === 'hide_main_window')).toHaveLength(2)
  })

  it('reports back-end errors and background run failures', async () => {
    await frame.start()
    shell.emit('backend-error', { category: 'panic', message: 'boom (src/x.cpp:3)' })
    shell.emit('macro-execution-failed', {
      background: true,
      error: { category: 'timeout', message: 't' },
      macroName: 'Backup',
    })
    shell.emit('macro-execution-failed', { background: false, error: 'foreground' })
    shell.emit('macro-execution-failed', { background: true })
    await shell.flush()
    expect(deps.reportError.mock.calls).toEqual([
      [{ category: 'panic', message: 'boom (src/x.cpp:3)' }, 'Backend error'],
      [{ category: 'timeout', message: 't' }, 'Macro execution failed', 'Backup'],
    ])
  })

  it.each([
    ['macro-execution:abc', { path: '/macros', query: { openMacroId: 'abc', showExecutions: '1' } }],
    ['macro-execution:', undefined],
    ['something else', undefined],
    [42, undefined],
  ])('opens the macro of a clicked notification %j', async (payload, location) => {
    await frame.start()
    shell.emit('notification-activated', payload)
    await shell.flush()
    if (location) expect(deps.navigate).toHaveBeenCalledWith(location)
    else expect(deps.navigate).not.toHaveBeenCalled()
  })

  it('takes the pending desktop launch once, showing the overlay first when asked', async () => {
    shell.handle('take_pending_macro_launch', () => ({ macroId: 'm1', showOverlay: true }))
    await frame.start()
    expect(cmds().filter((c) => c === 'take_pending_macro_launch')).toHaveLength(1)
    const order = cmds().filter((c) => c === 'show_macro_overlay' || c === 'execute_macro_by_id_async')
    expect(order).toEqual(['show_macro_overlay', 'execute_macro_by_id_async'])
    expect(shell.callsOf('execute_macro_by_id_async')).toEqual([{ macroId: 'm1' }])
    expect(shell.callsOf('show_macro_overlay')).toEqual([{ focus: false }])
  })

  // As the back end answers while these commands are not built.
  const notBuilt = (cmd: string) => () => {
    throw `${cmd} is not available yet`
  }

  it.each([
    ['a run starting', 'show_macro_overlay', 'logged', () => shell.emit('macro-execution-started', {})],
    [
      'a desktop launch',
      'show_macro_overlay',
      'shown',
      () => shell.emit('desktop-macro-launch-requested', { macroId: 'm', showOverlay: true }),
    ],
    [
      'a desktop launch',
      'execute_macro_by_id_async',
      'shown',
      () => shell.emit('desktop-macro-launch-requested', { macroId: 'm' }),
    ],
    ['the title bar close', 'quit_velto', 'shown', () => requestAppClose()],
    ['the window close', 'quit_velto', 'shown', () => shell.requestClose()],
  ])('on %s whose %s fails, the failure is %s', async (_what, cmd, outcome, act) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    settings['background.closeBehavior'] = 'quit'
    await frame.start()
    shell.handle(cmd, notBuilt(cmd))
    act()
    await shell.flush()
    expect(shell.callsOf(cmd)).toHaveLength(1)
    const failure = `${cmd} is not available yet`
    if (outcome === 'logged') {
      expect(warn).toHaveBeenCalledWith('Failed to show the overlay for a run:', failure)
      expect(deps.reportError).not.toHaveBeenCalled()
    } else {
      expect(deps.reportError).toHaveBeenCalledWith(failure, expect.any(String))
    }
  })

  it('runs a launch handed over by a second instance', async () => {
    await frame.start()
    shell.emit('desktop-macro-launch-requested', { macroId: 'm2', showOverlay: false })
    await shell.flush()
    expect(shell.callsOf('execute_macro_by_id_async')).toEqual([{ macroId: 'm2' }])
    expect(shell.callsOf('show_macro_overlay')).toEqual([])
  })

  it('installs the close interception and the listeners even when earlier steps fail', async () => {
    deps.startAutoCheck = vi.fn(() => {
      throw new Error('updater broken')
    })
    shell.handle('show_macro_overlay', () => {
      throw 'Failed to show overlay: no display'
    })
    shell.handle('take_pending_macro_launch', () => ({ macroId: 'm3', showOverlay: false }))
    settings['overlay.showOnAppStart'] = 'true'
    frame = createMainFrame(deps)
    await expect(frame.start()).rejects.toThrow('updater broken')
    expect(shell.closeHandled).toBe(true)
    expect(shell.callsOf('execute_macro_by_id_async')).toEqual([{ macroId: 'm3' }])
    shell.emit('backend-error', { category: 'panic', message: 'x' })
    expect(deps.reportError).toHaveBeenCalledWith({ category: 'panic', message: 'x' }, 'Backend error')
  })

  it('goes on after a failed shortcut sync or overlay shortcut', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    deps.syncNativeShortcuts = vi.fn(async () => {
      throw 'sync failed'
    })
    shell.handle('configure_overlay_shortcut', () => {
      throw { System: { Permission: { details: 'HotKey already exists' } } }
    })
    settings['overlay.globalShortcut'] = 'Ctrl+Shift+O'
    frame = createMainFrame(deps)
    await expect(frame.start()).resolves.toBeUndefined()
    expect(warn).toHaveBeenCalledWith('Failed to sync native shortcuts:', 'sync failed')
    expect(warn).toHaveBeenCalledWith('Failed to register overlay shortcut:', expect.anything())
    expect(shell.callsOf('configure_overlay_shortcut')).toEqual([{ shortcut: 'Ctrl+Shift+O', previousShortcut: null }])
  })

  it.each([
    [{}, false],
    [{ 'overlay.showOnAppStart': 'true' }, true],
    [{ 'overlay.displayMode': 'always' }, true],
    [{ 'overlay.displayMode': 'always', 'overlay.enabled': 'false' }, false],
  ])('shows the overlay at start-up for %j: %s', async (stored, shown) => {
    Object.assign(settings, stored)
    await frame.start()
    expect(shell.callsOf('show_macro_overlay').length > 0).toBe(shown)
  })

  it('hands recording events to the recording flow and releases everything on stop', async () => {
    await frame.start()
    shell.emit('f9-pressed')
    shell.emit('recording-panel-stop')
    requestStartRecording({ withMovements: true })
    expect(deps.recording.onF9).toHaveBeenCalledTimes(1)
    expect(deps.recording.onPanelStop).toHaveBeenCalledTimes(1)
    expect(deps.recording.onStartRecording).toHaveBeenCalledWith({ withMovements: true })

    frame.stop()
    shell.emit('f9-pressed')
    requestStartRecording({ withMovements: false })
    expect(deps.recording.onF9).toHaveBeenCalledTimes(1)
    expect(deps.recording.onStartRecording).toHaveBeenCalledTimes(1)
    expect(deps.stopAutoCheck).toHaveBeenCalled()
    await shell.flush()
    expect(shell.closeHandled).toBe(false)
  })

  it('asks the tour to start 1200 ms after mounting, not when unmounted first', async () => {
    vi.useFakeTimers()
    await frame.start()
    vi.advanceTimersByTime(1199)
    expect(deps.startTourIfFirstLaunch).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(deps.startTourIfFirstLaunch).toHaveBeenCalledWith(deps.countMacros)

    const other = createMainFrame(deps)
    await other.start()
    other.stop()
    vi.advanceTimersByTime(5000)
    expect(deps.startTourIfFirstLaunch).toHaveBeenCalledTimes(1)
  })
})

describe('overlay around runs', () => {
  it.each([
    [undefined, 3],
    ['', 3],
    ['0.5', 3],
    ['abc', 3],
    ['1', 1],
    ['7.5', 7.5],
  ])('a hide delay setting of %j waits %d s', (stored, seconds) => {
    expect(overlayHideDelaySeconds(stored === undefined ? {} : { 'overlay.hideDelaySeconds': stored })).toBe(seconds)
  })

  it('hides the overlay 3 s after the last of several runs, unless a run started meanwhile', async () => {
    vi.useFakeTimers()
    settings['overlay.hideAfterExecution'] = 'true'
    settings['overlay.hideDelaySeconds'] = '0.5'
    await frame.start()

    running = [{}, {}]
    shell.emit('macro-execution-completed', {})
    await shell.flush()
    running = [{}]
    shell.emit('macro-execution-failed', {})
    await shell.flush()
    running = []
    shell.emit('macro-execution-stopped', {})
    await shell.flush()
    expect(deps.playMacroEndSound).toHaveBeenCalledTimes(3)

    await vi.advanceTimersByTimeAsync(2999)
    expect(shell.callsOf('hide_macro_overlay')).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(shell.callsOf('hide_macro_overlay')).toHaveLength(1)

    // A run that starts before the delay is over keeps the overlay.
    shell.emit('macro-execution-completed', {})
    await shell.flush()
    shell.emit('macro-execution-started', {})
    await shell.flush()
    await vi.advanceTimersByTimeAsync(5000)
    expect(shell.callsOf('hide_macro_overlay')).toHaveLength(1)
  })

  it.each([
    [{ 'overlay.displayMode': 'always', 'overlay.hideAfterExecution': 'true' }],
    [{ 'overlay.hideAfterExecution': 'false' }],
    [{}],
  ])('never hides the overlay with %j', async (stored) => {
    vi.useFakeTimers()
    Object.assign(settings, stored)
    await frame.start()
    shell.emit('macro-execution-completed', {})
    await shell.flush()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(shell.callsOf('hide_macro_overlay')).toHaveLength(0)
  })

  it.each([
    [{}, 1],
    [{ 'overlay.showOnMacroStart': 'false' }, 0],
    [{ 'overlay.enabled': 'false' }, 0],
  ])('shows the overlay when a run starts with %j', async (stored, shows) => {
    Object.assign(settings, stored)
    await frame.start()
    shell.emit('macro-execution-started', { executionId: 'e' })
    await shell.flush()
    expect(shell.callsOf('show_macro_overlay')).toHaveLength(shows)
  })
})
