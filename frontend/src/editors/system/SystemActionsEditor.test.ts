import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import { useSettings } from '@/settings/useSettings'
import ApplicationSelector from '@/components/ApplicationSelector.vue'
import PositionSection from '@/editors/sections/PositionSection.vue'
import SystemActionsEditor from './SystemActionsEditor.vue'
import { action, choose, flushAll, installEditorShell, mountEditor } from './testing'

const terminal = {
  hwnd: '0x1c00007',
  pid: 77,
  processName: 'xterm',
  title: 'xterm',
  executablePath: '/usr/bin/xterm',
  isSystem: false,
}

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installEditorShell({ get_running_processes: () => [terminal] })
})
afterEach(async () => {
  await useSettings().setDefaultValuesEnabled(true)
  shell.uninstall()
  document.body.innerHTML = ''
})

const moving = { category: 'positioning', actionType: 'move', movementType: 'absolute', x: 40, y: 60 }

describe('SystemActionsEditor', () => {
  it.each([
    [{}, { category: 'size', actionType: 'maximize' }, 'Maximiser'],
    [
      { category: 'positioning' },
      { category: 'positioning', actionType: 'move', movementType: 'absolute', x: 0, y: 0 },
      'Déplacer',
    ],
    [{ actionType: 'anchor' }, { category: 'size', actionType: 'anchor', anchorPosition: 'topLeft' }, 'Ancrer'],
    [{ category: 'layers', actionType: 'restore' }, { category: 'layers', actionType: 'restore' }, undefined],
  ])('completes %j to %j', async (start, stored, description) => {
    const editor = await mountEditor(
      SystemActionsEditor,
      action('window-actions-category', start, { description: undefined }),
    )
    expect(editor.parameters).toEqual(stored)
    expect(editor.action.description).toBe(description)
  })

  it.each([
    // clicks → stored parameters → description
    [['layers'], { category: 'layers', actionType: 'bringToFront' }, 'Premier plan'],
    [['size', 'reduce'], { category: 'size', actionType: 'reduce' }, 'Réduire'],
    [['anchor'], { category: 'positioning', actionType: 'anchor', anchorPosition: 'topLeft' }, 'Ancrer'],
    [['anchor', 'bottom'], { category: 'positioning', actionType: 'anchor', anchorPosition: 'bottom' }, 'Bas'],
    [['relative'], { ...moving, movementType: 'relative', x: 0, y: 0 }, 'Déplacer'],
    [['anchor', 'move'], { ...moving, x: 0, y: 0 }, 'Déplacer'],
  ])('after a move, clicking %j stores %j', async (clicks, stored, description) => {
    const editor = await mountEditor(SystemActionsEditor, action('window-actions-category', moving))
    for (const value of clicks) await choose(editor.wrapper, value)
    expect(editor.parameters).toEqual(stored)
    expect(editor.action.description).toBe(description)
  })

  it('stores the chosen window and the typed position', async () => {
    const editor = await mountEditor(SystemActionsEditor, action('window-actions-category', moving))
    editor.wrapper.findComponent(ApplicationSelector).vm.$emit('update', terminal)
    await flushAll()
    editor.wrapper.findComponent(PositionSection).vm.$emit('update-parameters', { x: 15, y: -30 })
    await flushAll()
    expect(editor.parameters).toEqual({
      ...moving,
      x: 15,
      y: -30,
      selectedProcess: terminal,
      processName: 'xterm',
      windowTitle: 'xterm',
      hwnd: '0x1c00007',
      pid: 77,
    })
  })

  it('with defaults off shows only the window selection until a window is chosen', async () => {
    await useSettings().setDefaultValuesEnabled(false)
    const editor = await mountEditor(SystemActionsEditor, action('window-actions-category'))
    expect(editor.emitted).toHaveLength(0)
    expect(editor.wrapper.find('.category-selector').exists()).toBe(false)
    editor.wrapper.findComponent(ApplicationSelector).vm.$emit('update', terminal)
    await flushAll()
    expect(editor.wrapper.find('.category-selector').exists()).toBe(true)
    expect(editor.parameters.category).toBeUndefined()
  })
})
