// The crop ratio choice of the tool bar; the stage's ratio lock reads the same values.
export type CropRatio = 'free' | '1' | '1.3333' | '1.7778' | '0.5625';

export const CROP_RATIOS: readonly { value: CropRatio; key: string }[] = [
  { value: 'free', key: 'crop.ratioFree' },
  { value: '1', key: 'crop.ratio1' },
  { value: '1.3333', key: 'crop.ratio43' },
  { value: '1.7778', key: 'crop.ratio169' },
  { value: '0.5625', key: 'crop.ratio916' },
];
