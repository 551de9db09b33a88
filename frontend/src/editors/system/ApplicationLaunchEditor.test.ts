import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import ApplicationSelector from '@/components/ApplicationSelector.vue'
import ApplicationLaunchEditor from './ApplicationLaunchEditor.vue'
import { action, choose, flushAll, installEditorShell, mountEditor, type MountedEditor } from './testing'

const editorWindow = {
  hwnd: '0x2a',
  pid: 42,
  processName: 'gedit',
  title: 'notes.txt - gedit',
  executablePath: '/usr/bin/gedit',
  isSystem: false,
}

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installEditorShell({ get_running_processes: () => [editorWindow] })
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

async function pick(editor: MountedEditor, window: Record<string, unknown>): Promise<void> {
  editor.wrapper.findComponent(ApplicationSelector).vm.$emit('update', window)
  await flushAll()
}

describe('ApplicationLaunchEditor', () => {
  it('completes a new action with the running-program mode', async () => {
    const editor = await mountEditor(ApplicationLaunchEditor, action('open-app'))
    expect(editor.parameters).toEqual({ selectionMode: 'existing', runAsAdmin: false })
    expect(editor.action.description).toBe('Logiciel')
  })

  it.each([
    ['a window with a title', editorWindow, 'notes.txt - gedit', '/usr/bin/gedit'],
    ['an untitled window', { ...editorWindow, title: '' }, 'gedit', '/usr/bin/gedit'],
    ['a process without an executable path', { ...editorWindow, executablePath: undefined }, 'notes.txt - gedit', null],
  ])('choosing %s stores its name and path', async (_name, window, applicationName, applicationPath) => {
    const editor = await mountEditor(
      ApplicationLaunchEditor,
      action('open-app', { selectionMode: 'existing', runAsAdmin: false }),
    )
    await pick(editor, window)
    expect(editor.parameters).toEqual({
      selectionMode: 'existing',
      runAsAdmin: false,
      selectedApplication: window,
      applicationName,
      processName: 'gedit',
      applicationPath,
    })
  })

  it('switching modes drops what only the other mode set and keeps the chosen record', async () => {
    const editor = await mountEditor(
      ApplicationLaunchEditor,
      action('open-app', { selectionMode: 'existing', runAsAdmin: false }),
    )
    await pick(editor, editorWindow)
    await choose(editor.wrapper, 'browse')
    expect(editor.parameters).toEqual({
      selectionMode: 'browse',
      runAsAdmin: false,
      selectedApplication: editorWindow,
      applicationPath: '/usr/bin/gedit',
    })
    await choose(editor.wrapper, 'existing')
    expect(editor.parameters).toEqual({
      selectionMode: 'existing',
      runAsAdmin: false,
      selectedApplication: editorWindow,
    })
  })

  it('takes the browsed file, shows its last part, and stores a typed bare name as it is', async () => {
    shell.handle('plugin:dialog|open', () => '/opt/tools/bin/build.sh')
    const editor = await mountEditor(
      ApplicationLaunchEditor,
      action('open-app', { selectionMode: 'browse', runAsAdmin: false }),
    )
    await editor.wrapper.find('.browse-button').trigger('click')
    await flushAll()
    expect(editor.parameters.applicationPath).toBe('/opt/tools/bin/build.sh')
    expect((editor.wrapper.find('.path-field').element as HTMLInputElement).value).toBe('build.sh')
    const [request] = shell.callsOf('plugin:dialog|open')
    expect(request).toMatchObject({ title: 'Sélectionner un exécutable', multiple: false })
    // The first filter is the one the dialog starts with: every file, so programs without an extension show.
    expect((request as { filters: unknown }).filters).toEqual([
      { name: 'All Files', extensions: ['*'] },
      { name: 'Executables', extensions: ['exe', 'bat', 'cmd', 'com', 'scr', 'msi'] },
    ])
    await editor.wrapper.find('.path-field').setValue('firefox')
    await flushAll()
    expect(editor.parameters.applicationPath).toBe('firefox')
  })

  it('a path typed key by key is stored whole, and the field shows its last part once left', async () => {
    const editor = await mountEditor(
      ApplicationLaunchEditor,
      action('open-app', { selectionMode: 'browse', runAsAdmin: false }),
    )
    const field = editor.wrapper.find('.path-field')
    const input = field.element as HTMLInputElement
    await field.trigger('focus')
    // Each key adds one character to what the field shows, as a person types it.
    for (const key of '/opt/run.sh') {
      input.value += key
      await field.trigger('input')
      await flushAll()
    }
    expect(input.value).toBe('/opt/run.sh')
    expect(editor.parameters.applicationPath).toBe('/opt/run.sh')
    await field.trigger('blur')
    await flushAll()
    expect(input.value).toBe('run.sh')
  })

  it('a cancelled or failed dialog keeps the stored path', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    const editor = await mountEditor(
      ApplicationLaunchEditor,
      action('open-app', { selectionMode: 'browse', applicationPath: '/bin/true' }),
    )
    shell.handle('plugin:dialog|open', () => null)
    await editor.wrapper.find('.browse-button').trigger('click')
    shell.handle('plugin:dialog|open', () => {
      throw new Error('no portal')
    })
    await editor.wrapper.find('.browse-button').trigger('click')
    await flushAll()
    expect(editor.emitted).toHaveLength(0)
    expect(log).toHaveBeenCalledWith('Error selecting file:', expect.anything())
  })

  it('flips run-as-administrator, false when absent', async () => {
    const editor = await mountEditor(ApplicationLaunchEditor, action('open-app', { selectionMode: 'browse' }))
    await editor.wrapper.find('.run-as-admin').trigger('click')
    await flushAll()
    expect(editor.parameters.runAsAdmin).toBe(true)
    await editor.wrapper.find('.run-as-admin').trigger('click')
    await flushAll()
    expect(editor.parameters.runAsAdmin).toBe(false)
  })

  it('a mode it does not know shows no choice and asks for one', async () => {
    const editor = await mountEditor(ApplicationLaunchEditor, action('open-app', { selectionMode: 'store' }))
    expect(editor.wrapper.findAll('.option-card[aria-pressed="true"]')).toHaveLength(0)
    expect(editor.wrapper.text()).toContain("Choisissez d'abord un mode de sélection.")
  })
})
