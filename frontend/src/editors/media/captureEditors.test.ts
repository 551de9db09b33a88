import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import PositionSection from '@/editors/sections/PositionSection.vue'
import { action, choose, flushAll, installEditorShell, mountEditor, typeNumber } from '@/editors/system/testing'
import ScreenCaptureEditor from './ScreenCaptureEditor.vue'
import MediaOCREditor from './MediaOCREditor.vue'
import MediaImageRecognitionEditor from './MediaImageRecognitionEditor.vue'

const twoMonitors = {
  displays: [
    { id: 0, is_primary: true, x: 0, y: 0, width: 1920, height: 1080 },
    { id: 1, is_primary: false, x: 1920, y: 0, width: 1920, height: 1080 },
  ],
  total_bounds: { x: 0, y: 0, width: 3840, height: 1080 },
}

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetToasts()
  vi.useFakeTimers({ toFake: ['Date'], now: 1_700_000_000_000 })
  shell = installEditorShell({ get_screen_configuration: () => twoMonitors })
})
afterEach(() => {
  vi.useRealTimers()
  shell.uninstall()
  document.body.innerHTML = ''
})

const toasts = () => notifications.map((toast) => [toast.message, toast.type])

describe('ScreenCaptureEditor', () => {
  it('opens on an area capture', async () => {
    const editor = await mountEditor(ScreenCaptureEditor, action('screenshot'))
    expect(editor.parameters).toEqual({ captureType: 'area' })
    expect(editor.action.description).toBe("Capture d'Écran")
  })

  it('configures the full screen from the monitors bounds, with no picture', async () => {
    const editor = await mountEditor(ScreenCaptureEditor, action('screenshot', { captureType: 'full' }))
    await editor.wrapper.find('.capture-here').trigger('click')
    await flushAll()
    expect(editor.parameters.captureArea).toEqual({
      area: { x: 0, y: 0, width: 3840, height: 1080 },
      screenConfig: { ...twoMonitors, timestamp: 1_700_000_000_000 },
      dataUrl: '',
    })
    expect(toasts()).toEqual([['Écran complet configuré: 3840x1080 (2 écran(s))', 'success']])
    expect(editor.wrapper.find('.area-text').text()).toContain('3840×1080px (0, 0)')
  })

  it('stores a picked area with its picture', async () => {
    shell.handle('capture_area_with_selection', () => ({
      x: 10,
      y: 20,
      width: 300,
      height: 200,
      data_url: 'data:image/png;base64,AA',
    }))
    const editor = await mountEditor(ScreenCaptureEditor, action('screenshot', { captureType: 'area' }))
    await editor.wrapper.find('.capture-here').trigger('click')
    await flushAll()
    expect(editor.parameters.captureArea).toEqual({
      area: { x: 10, y: 20, width: 300, height: 200 },
      screenConfig: { ...twoMonitors, timestamp: 1_700_000_000_000 },
      dataUrl: 'data:image/png;base64,AA',
    })
    expect(toasts()).toEqual([
      ['Sélectionnez une zone avec votre souris...', 'info'],
      ['Zone capturée: 300x200', 'success'],
    ])
  })

  it.each([
    [
      'a cancelled picker',
      'area',
      {
        capture_area_with_selection: () => {
          throw 'Selection cancelled'
        },
      },
      'Erreur: Selection cancelled',
    ],
    [
      'a configuration without bounds',
      'full',
      { get_screen_configuration: () => ({ displays: [] }) },
      'Erreur: Impossible de récupérer la configuration des écrans',
    ],
    [
      'a failed command',
      'area',
      {
        capture_area_with_selection: () => {
          throw { category: 'unknown', message: 'No monitor answered' }
        },
      },
      'Erreur: No monitor answered',
    ],
    [
      'a zero-size selection',
      'area',
      { capture_area_with_selection: () => ({ x: 5, y: 5, width: 0, height: 40, data_url: '' }) },
      null,
    ],
  ])('%s stores nothing', async (_name, captureType, handlers, error) => {
    for (const [name, handler] of Object.entries(handlers)) shell.handle(name, handler)
    const kept = {
      area: { x: 1, y: 2, width: 3, height: 4 },
      screenConfig: { ...twoMonitors, timestamp: 1 },
      dataUrl: '',
    }
    const editor = await mountEditor(ScreenCaptureEditor, action('screenshot', { captureType, captureArea: kept }))
    await editor.wrapper.find('.capture-here').trigger('click')
    await flushAll()
    expect(editor.emitted).toHaveLength(0)
    expect(editor.parameters.captureArea).toEqual(kept)
    expect(toasts().some(([, type]) => type === 'error')).toBe(error !== null)
    if (error) expect(toasts()).toContainEqual([error, 'error'])
  })

  it('clears the area to null', async () => {
    const editor = await mountEditor(
      ScreenCaptureEditor,
      action('screenshot', { captureType: 'area', captureArea: { x: 1, y: 2, width: 3, height: 4 } }),
    )
    await editor.wrapper.find('.clear-area').trigger('click')
    await flushAll()
    expect(editor.parameters).toEqual({ captureType: 'area', captureArea: null })
    expect(editor.wrapper.find('.clear-area').exists()).toBe(false)
  })
})

describe('MediaOCREditor', () => {
  it('stores every keystroke of the region and no description', async () => {
    const editor = await mountEditor(MediaOCREditor, action('ocr-text', {}, { description: 'd' }))
    await editor.wrapper.find('.ocr-region').setValue('en haut à droite')
    expect(editor.parameters).toEqual({ region: 'en haut à droite' })
    expect(editor.action.description).toBe('d')
  })
})

describe('MediaImageRecognitionEditor', () => {
  const searching = {
    imageCaptureType: 'fullScreen',
    imageSelectionType: 'capture',
    confidenceThreshold: 0.75,
    x: 0,
    y: 0,
  }

  it.each([
    [{}, searching],
    [
      { confidenceThreshold: 0.9, x: 4 },
      { ...searching, confidenceThreshold: 0.9, x: 4 },
    ],
  ])('completes %j to %j', async (start, stored) => {
    const editor = await mountEditor(MediaImageRecognitionEditor, action('image-recognition-category', start))
    expect(editor.parameters).toEqual(stored)
    expect(editor.emitted).toHaveLength(1)
  })

  it.each([
    ['150', 0.99, 'Très précis'],
    ['37', 0.37, 'Très permissif'],
    ['60', 0.6, 'Bon équilibre'],
    ['0', 0.75, 'Bon équilibre'],
  ])('a typed confidence of %s stores %f', async (typed, stored, level) => {
    const editor = await mountEditor(MediaImageRecognitionEditor, action('image-recognition-category', searching))
    await typeNumber(editor.wrapper, '.confidence-field', typed)
    expect(editor.parameters.confidenceThreshold).toBe(stored)
    expect(editor.wrapper.find('.confidence-level').text()).toBe(level)
  })

  it('switching back to the full screen removes the search area', async () => {
    const area = { x: 0, y: 0, width: 10, height: 10 }
    const editor = await mountEditor(
      MediaImageRecognitionEditor,
      action('image-recognition-category', { ...searching, imageCaptureType: 'area', imageSearchArea: area }),
    )
    expect(editor.wrapper.find('.area-text').text()).toBe('10×10px (0, 0)')
    await choose(editor.wrapper, 'fullScreen', '.search-types')
    expect(editor.parameters).toEqual(searching)
  })

  it.each([
    ['with the monitors', true],
    ['as a bare rectangle when the monitors cannot be read', false],
  ])('stores the picked search area %s', async (_name, readable) => {
    if (!readable)
      shell.handle('get_screen_configuration', () => {
        throw 'no display'
      })
    const editor = await mountEditor(
      MediaImageRecognitionEditor,
      action('image-recognition-category', { ...searching, imageCaptureType: 'area' }),
    )
    await editor.wrapper.find('.define-area').trigger('click')
    await flushAll()
    const area = { x: 100, y: 50, width: 400, height: 300 }
    editor.wrapper
      .findComponent({ name: 'OcrCaptureModal' })
      .vm.$emit('capture', { ...area, dataUrl: 'data:x', timestamp: 42 })
    await flushAll()
    expect(editor.parameters.imageSearchArea).toEqual(
      readable ? { area, screenConfig: { ...twoMonitors, timestamp: 42 }, dataUrl: 'data:x' } : area,
    )
  })

  it('shows a failed full-screen capture in the editor and keeps the stored area', async () => {
    const area = { x: 1, y: 2, width: 30, height: 40 }
    const editor = await mountEditor(
      MediaImageRecognitionEditor,
      action('image-recognition-category', { ...searching, imageCaptureType: 'area', imageSearchArea: area }),
    )
    await editor.wrapper.find('.define-area').trigger('click')
    await flushAll()
    editor.wrapper.findComponent({ name: 'OcrCaptureModal' }).vm.$emit('error', 'Échec de la capture plein écran')
    await flushAll()
    expect(editor.wrapper.find('.area-error').text()).toBe('Échec de la capture plein écran')
    expect(editor.emitted).toHaveLength(0)
    expect(editor.wrapper.findComponent({ name: 'OcrCaptureModal' }).exists()).toBe(false)
  })

  it('stores the offset from the centre of the found image', async () => {
    const editor = await mountEditor(MediaImageRecognitionEditor, action('image-recognition-category', searching))
    const section = editor.wrapper.findComponent(PositionSection)
    expect(section.props('mode')).toBe('relative')
    section.vm.$emit('update-parameters', { x: -15, y: 8 })
    await flushAll()
    expect(editor.parameters).toEqual({ ...searching, x: -15, y: 8 })
  })
})
