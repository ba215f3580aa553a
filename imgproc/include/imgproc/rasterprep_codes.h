/* rasterprep_codes: every result code of the image-processing library.
 *
 * 0 is success; every failure is one negative number with one name. The
 * hundreds follow the library's parts: -20..-69 the page lifecycle and the
 * processing engine, -100..-124 calibration and ink limit, -141..-160 the
 * halftone engine, -221..-245 line sets and plane encoders, -402..-490 the
 * job-language writer (a refused write gives the code of the record it was
 * writing), -501..-554 colour files and white tables, -701..-719 the colour
 * lookup table and its adjustments, -851..-876 the transfer file, -901 and
 * -902 lookup-table handles. Codes of stages pass through the lifecycle
 * unchanged.
 *
 * Plain C: included by C11 and C++20 code alike; in C++ the names sit in
 * namespace rasterprep. */
#ifndef QZ_IMGPROC_RASTERPREP_CODES_H
#define QZ_IMGPROC_RASTERPREP_CODES_H

#ifdef __cplusplus
namespace rasterprep {
#endif

enum RasterprepCode {
    /* Page lifecycle and processing engine. */
    kErrCloseNoHandle = -20,          /* close given no processing handle */
    kErrBandNoHandle = -21,           /* band given no processing handle */
    kErrBadArgument = -22,            /* a null or out-of-range argument */
    kErrEndPageNoHandle = -23,        /* page end given no processing handle */
    kErrSetUpIncomplete = -25,        /* no stream 0, or no encoder for block 0 */
    kErrNoPrintMode = -26,            /* no print mode fits the settings */
    kErrOutOfMemory = -28,            /* memory for the page could not be had */
    kErrException = -29,              /* an unexpected exception stopped the call */
    kErrEngineReleaseMissing = -40,   /* release of an engine already released */
    kErrBandNoEngine = -41,           /* a band stage without an engine or the parts it needs */
    kErrRawNoEngine = -44,            /* a raw line without an engine */
    kErrWindowSet = -46,              /* an engine line set (window, output, grey) not made */
    kErrThreadStart = -47,            /* a worker thread of a band could not be started */
    kErrStageMissing = -49,           /* a stage the page needs has no entry in the stage table */
    kErrDrainNoEngine = -52,          /* drain without an engine */
    kErrDrainLineMissing = -53,       /* drain reaches a line without window, choke or halftone */
    kErrConverterClose = -61,         /* converter close given no converter */
    kErrConverterMissing = -65,       /* no converter, or a line that does not fit it */
    kErrRawNoConverter = -66,         /* a raw line without a colour converter */
    kErrEngineNoConverter = -69,      /* a slice finds no converter or no table to convert with */

    /* Calibration and ink limit. */
    kErrCloseNoCalibration = -100,    /* converter close: calibration set missing */
    kErrCalibrationMissing = -101,    /* calibration applied without a set */
    kErrCalibrationOpen = -102,       /* calibration or gamma file cannot be opened */
    kErrCalibrationHeader = -103,     /* calibration header: text, version, 16 or length */
    kErrCalibrationContent = -104,    /* a short block, or a bad gamma file */
    kErrCalibrationAlloc = -105,      /* calibration set not made */
    kErrCalibrationMissingWhite = -106, /* white pipeline without a calibration set */
    kErrCloseNoInkLimit = -120,       /* converter close: ink limit missing */
    kErrInkLimitMissing = -123,       /* no ink-limit record, or not made */
    kErrInkLimitRange = -124,         /* ink-limit percent or curve value out of range */

    /* Halftone engine. */
    kErrHalftoneCreate = -141,        /* halftone type out of range, or creation failed */
    kErrHalftoneNoLines = -142,       /* a line set without its line array */
    kErrHalftoneLineFit = -143,       /* range, width or output outside the line */
    kErrHalftoneReset = -144,         /* reset of no halftone engine */
    kErrHalftoneClose = -149,         /* release of no halftone engine */
    kErrHalftoneNoState = -160,       /* a random-threshold engine without its state */

    /* Line sets and plane encoders. */
    kErrLineReleaseMissing = -221,    /* release of a line set that does not exist */
    kErrLineCopySourceMissing = -225, /* line copy from no record */
    kErrLineClearMissing = -226,      /* clear of a line set that does not exist */
    kErrLineCopyShape = -228,         /* line copy between records of different shape */
    kErrLineRangeShape = -229,        /* plane range that does not fit the target */
    kErrLineRangeSourceMissing = -230, /* plane range copy from no record */
    kErrEncoderInvalid = -240,        /* close of an encoder whose making failed */
    kErrEncoderMissing = -241,        /* no encoder, or no fluid plane in it */
    kErrEncoderAlloc = -242,          /* the encoder's buffers not made */
    kErrEncoderLineTooLarge = -243,   /* a line the encoder cannot hold or describe */
    kErrInkCurveOpen = -244,          /* ink-curve file cannot be opened */
    kErrInkCurveRow = -245,           /* no ink-curve row with the id, or an id outside 0-3 */

    /* Job-language writer. */
    kErrCompressNoStream = -402,      /* compression command without a stream */
    kErrRasterNoStream = -408,        /* raster line without a stream */
    kErrPlaneType = -409,             /* a plane type outside 0-9 */
    kErrRasterWrite = -410,           /* raster line refused, or data over 65531 bytes */
    kErrGraphicsEndNoStream = -413,   /* graphics end without a stream */
    kErrStartWrite = -415,            /* job start command refused */
    kErrZerosWrite = -416,            /* zero bytes refused: lead-in, stream zeros, padding */
    kErrPlatenWrite = -423,           /* platen command refused */
    kErrHeadMoveMode = -426,          /* head-move mode other than 0 and 1 */
    kErrHeadMoveModeWrite = -427,     /* head-move mode command refused */
    kErrCompressPackedWrite = -428,   /* compression command for modes 1 and 2 refused */
    kErrCompressRawWrite = -429,      /* compression command for mode 0 refused */
    kErrPageRecordsNoStream = -430,   /* directory and dot counts without a stream */
    kErrJobName = -432,               /* job name too long, or its header refused */
    kErrFastModeWrite = -433,         /* fast-mode command refused */
    kErrGraphicsStartNoStream = -434, /* graphics start without a stream */
    kErrOptionWrite = -436,           /* option command refused */
    kErrDriverSettingsWrite = -437,   /* driver settings or settings2 record refused */
    kErrLineFeedNoStream = -439,      /* line feed without a stream */
    kErrLineFeedWrite = -440,         /* line feed refused */
    kErrNoStream = -442,              /* job header without a stream */
    kErrPlatenName = -443,            /* platen name too long, or its header refused */
    kErrChecksumWrite = -444,         /* stream checksum refused */
    kErrStreamMode = -445,            /* a stream mode other than 0 and 1 */
    kErrDriverSettings3Write = -452,  /* driver settings3 record refused */
    kErrStream0Missing = -458,        /* close of a job stream whose making failed */
    kErrEndNoStream = -459,           /* job end without a stream */
    kErrCompression = -460,           /* a compression outside 0-2 */
    kErrPlatenHeightWrite = -465,     /* platen height command refused */
    kErrEndWrite = -470,              /* job end command refused */
    kErrGraphicsStartWrite = -473,    /* graphics start refused */
    kErrGraphicsEndWrite = -474,      /* graphics end refused */
    kErrPrintCountWrite = -475,       /* print count command refused */
    kErrWithRollWrite = -476,         /* roll command refused */
    kErrPageRecordsWrite = -477,      /* directory or dot-count header refused */
    kErrPlatenNameBytes = -479,       /* platen name bytes refused */
    kErrOutputTargetWrite = -480,     /* output target command refused */
    kErrDriverVersionWrite = -481,    /* driver version record refused */
    kErrDriverPcInfoWrite = -482,     /* PC-info record refused; at page end, no block stream */
    kErrFlushNoStream = -483,         /* flush without a stream; at page end, an entry refused */
    kErrJobNameBytes = -488,          /* job name bytes refused */
    kErrPreviewNoStream = -489,       /* preview record without a stream */
    kErrPreviewWrite = -490,          /* preview record refused */

    /* Colour files and white tables. */
    kErrImproveOpen = -501,           /* Improve file cannot be opened */
    kErrImproveHeader = -502,         /* Improve header: text, 7, 10, or under 116 bytes */
    kErrImproveCurve = -503,          /* an Improve curve shorter than 512 bytes */
    kErrAutoSettingFile = -521,       /* AutoSetting file: text, version or length */
    kErrAutoSettingOpen = -522,       /* AutoSetting file cannot be opened; path too long */
    kErrTransparentMissing = -544,    /* no transparent-colour record, or slice outside 0-3 */
    kErrWhiteTableAlloc = -551,       /* white table cannot be made */
    kErrWhiteTableNone = -552,        /* a white plane but no white table */
    kErrWhiteTableOpen = -553,        /* no white-table file for the level, or not opened */
    kErrWhiteTableMissing = -554,     /* white reduction given no table */

    /* Colour lookup table and its adjustments. */
    kErrLutOpen = -701,               /* lookup-table file cannot be opened */
    kErrLutAlloc = -702,              /* allocation; channel count outside 1-7 */
    kErrLutShort = -703,              /* fewer grid bytes than n x 9826 */
    kErrLutHeader = -704,             /* lookup-table header: text, kind or length */
    kErrContrastTable = -708,         /* contrast fold without a table */
    kErrLutSaturation = -711,         /* saturation level outside 0-40 */
    kErrChromaOpen = -712,            /* Chroma file cannot be opened */
    kErrChromaHeader = -713,          /* Chroma header: text, 1, or under 116 bytes */
    kErrChromaCurve = -714,           /* a Chroma curve shorter than 512 bytes */
    kErrBrightness = -716,            /* brightness level outside 1-40, or no table */
    kErrLutMissing = -719,            /* a lookup given no table */

    /* Transfer file. */
    kErrTransferOpen = -851,          /* transfer file cannot be opened */
    kErrTransferHeader = -852,        /* transfer file header cut short or wrong */
    kErrTransferLineFeed = -855,      /* LF record cut short or of another code */
    kErrTransferMaskHead = -856,      /* mask record head cut short or of another code */
    kErrTransferMaskLength = -857,    /* mask length below 4, or data longer than the span */
    kErrTransferMaskData = -858,      /* mask data cut short */
    kErrTransferMaskDecode = -859,    /* PackBits not exactly the span; also no reader */
    kErrTransferWidth = -860,         /* band width other than the file's */
    kErrTransferNoPage = -871,        /* no processing record, or no spool stream */
    kErrTransferWriterMake = -872,    /* width outside 1-65531, or no memory */
    kErrTransferWrite = -873,         /* the host refused a transfer record */
    kErrTransferCloseHandle = -874,   /* transfer close given no handle */
    kErrTransferBandHeader = -875,    /* no band header, or a width other than the writer's */
    kErrTransferBandHandle = -876,    /* transfer band given no handle */

    /* Lookup-table handles. */
    kErrLutClose = -901,              /* lookup-table close given no handle */
    kErrLutHandleMissing = -902       /* no lookup-table handle */
};

#ifdef __cplusplus
}  /* namespace rasterprep */
#endif

#endif /* QZ_IMGPROC_RASTERPREP_CODES_H */
